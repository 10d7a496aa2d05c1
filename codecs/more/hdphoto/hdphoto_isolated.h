// Everything the library does with a file's bytes, done where a fault of the library cannot
// take the program down: in a child process of the decoders' helper program
// (platform/core/isolated_call.h), which maps the file handed over. On damaged data
// the library can read outside its memory, stop on a failed assertion or loop; any of these
// now ends the child, and the reader reports a damaged file with the reason. Opening a frame
// (the library parses the directory and the image data's headers) and decoding its pixels
// (the coefficients) each run in a child of their own; the child hands back what the frame
// is through memory shared with it, and sends the library's rows as it decodes them. Only the
// library's calls and the checks of their results run there: the container's rows are made in
// the program, while the child decodes the next band.
#pragma once

#include <chrono>
#include <functional>

#include "codecs/common/isolated_source.h"
#include "codecs/more/hdphoto/hdphoto_jxr.h"

// What opening the frame told.
struct THdpFrameInfo {
  U32 frames = 0;
  I32 width = 0, height = 0;  // as the frame shows, its orientation applied
  PKPixelFormatGUID stored{};
  Float res_x = 0, res_y = 0;
  U32 orientation = 0;  // the library's: a quarter turn clockwise first, then the flips
};

// Opens frame index of the file in a child; false with the reason (or after the user's
// cancel) in progress.
bool ReadHdpFrameInfo(const TIsolatedSource& source, Integer index, THdpFrameInfo& info, TProgressRec& progress);

struct THdpRowsJob {
  Integer index = 0;
  I32 frame_width = 0, frame_height = 0;  // the frame's full size
  int width = 0, height = 0;              // of what is decoded, as stored (reduced for a thumbnail)
  PKPixelFormatGUID format{};             // the rows the library gives
  bool convert = false;                   // through its format converter
  bool alpha = false;                     // decode the alpha channel too
  size_t row_bytes = 0;                   // of the library's rows, packed one after the other
};

// The library's rows of the job, handed to received in pieces as they come (row_bytes each,
// top to bottom, a piece not always ending at a row's end), its progress reported as rows
// done, within limit. False with the reason (or after the user's cancel) in progress.
bool DecodeHdpRows(const TIsolatedSource& source, const THdpRowsJob& job, const std::function<void(const Byte*, size_t)>& received,
                   TProgressRec& progress, std::chrono::milliseconds limit);

// How long the library may take over a frame of pixels: ten times and more what it takes on
// a loaded machine, so only a library caught in a loop meets it.
std::chrono::milliseconds HdpDecodeTimeLimit(Int64 pixels);
