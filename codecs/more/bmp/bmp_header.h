// The file header, info header (every size), palette and channel masks of a bitmap, read
// into one record before any pixel is touched.
#pragma once

#include <vector>

#include "platform/core/stream_reader.h"
#include "platform/core/types.h"
#include "platform/pximage/pixel_format.h"

struct TBmpHeaders {
  // File header; a bitmap in memory has none, and gets type "BM", offset 0.
  Word type = 0;
  Cardinal file_size = 0;
  Cardinal data_offset = 0;
  // Info header.
  Cardinal header_size = 0;
  Int64 width = 0;
  Int64 height = 0;  // always positive; top_down tells the row order
  bool top_down = false;
  Word bits = 0;
  Cardinal compression = 0;
  Cardinal data_size = 0;
  Integer ppm_x = 0;
  Integer ppm_y = 0;
  // The palette as stored (its length is the colour count the header asks for).
  std::vector<TRGB> palette;
  Cardinal masks[3] = {};  // red, green, blue; read for bit-field compression only
  // The alpha mask of the headers that hold one (56 bytes and more), with bit fields.
  bool has_alpha_mask = false;
  Cardinal alpha_mask = 0;

  bool IsCore() const { return header_size == 12; }
};

// Reads the headers at the reader's position. Without a file header the type is taken as
// "BM" and the file size as the bytes from the position to the end. Short data reads as
// zeros (a width or height of 0 then makes the caller stop before the pixels). Answers
// False when the type is not "BM": nothing after the file header has been read.
bool ReadBmpHeaders(TStreamReader& Reader, bool MissingFileHead, TBmpHeaders& Headers);
