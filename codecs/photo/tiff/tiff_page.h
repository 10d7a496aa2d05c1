// What the parts of the pixel stage share while one page is decoded: the page's values,
// the container and mask being filled, the row conversion and the progress count.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "codecs/photo/tiff/tiff_buffer.h"
#include "codecs/photo/tiff/tiff_layouts.h"
#include "codecs/photo/tiff/tiff_vars.h"
#include "imagebase/params/progress.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"

// Thumbnail reads refuse pages larger than this on either side.
constexpr Integer kTiffLargestThumbnail = 400;

// Where the page's strips or tiles lie: a grid of blocks, Across by Down, each BlockWidth
// by BlockHeight pixels, one set per plane.
struct TTiffBlockGrid {
  bool Tiled = false;
  Integer BlockWidth = 0, BlockHeight = 0;
  Int64 Across = 1, Down = 1;
  Integer Planes = 1;
  Integer PerPlane = 0;     // blocks of one plane the file lists
  Integer First = 0;        // the first block decoded
  bool Single = false;      // one tile was asked for, decoded at the top left
  const std::vector<Cardinal>* Offsets = nullptr;
  const std::vector<Cardinal>* Counts = nullptr;

  // One past the last block decoded.
  Integer End() const { return Single ? First + 1 : Integer(std::min<Int64>(PerPlane, Across * Down)); }
  Integer X(Integer block) const { return Single ? 0 : Integer(block % Across * BlockWidth); }
  Integer Y(Integer block) const { return Single ? 0 : Integer(block / Across * BlockHeight); }
  Int64 Offset(Integer block, Integer plane) const { return (*Offsets)[size_t(block + plane * PerPlane)]; }
  // The byte count; 0 (up to the end of the stream) when the list is short.
  Int64 Count(Integer block, Integer plane) const {
    const size_t i = size_t(block + plane * PerPlane);
    return i < Counts->size() ? Int64((*Counts)[i]) : 0;
  }
};

// The grid of a page of Width x Height pixels. False when the page lists no blocks or its
// tile size is unusable. GetTile: the one tile to decode, or -1 for all.
bool MakeTiffBlockGrid(const TTIFFVars& Vars, Integer GetTile, Integer Width, Integer Height, TTiffBlockGrid& Grid);

struct TTiffPage {
  TTiffPage(TTIFFVars& vars, TPxBitmap& bitmap, TPxMask* mask, TProgressRec& progress)
      : Vars(vars), Bitmap(bitmap), Mask(mask), Progress(progress) {}

  TTIFFVars& Vars;
  TPxBitmap& Bitmap;
  TPxMask* Mask;  // nullptr when alpha is ignored
  TProgressRec& Progress;
  bool IsThumbnail = false;  // pages over 400 pixels a side are refused
  TTiffBlockGrid Grid;
  TTiffLayout Layout = TTiffLayout::None;
  std::unique_ptr<TTiffRowConverter> Converter;
  Integer Reported = -1;
  Int64 BytesRead = 0;

  // Count bytes of the page's data at Offset (from the page's base), never past the end of
  // the stream; Count 0 means up to the end of the stream. Strips of a sound file never
  // share bytes, so a page that asks for its stream several times over is refused (the
  // abort flag set, nothing read) before it costs more than that.
  std::vector<Byte> ReadData(Int64 Offset, Int64 Count);
  // The same into a buffer kept from strip to strip.
  void ReadData(Int64 Offset, Int64 Count, TTiffBuffer& Into);
  // One more row done: the percentage is reported when it changed.
  void RowDone();
  Integer Width() const { return Bitmap.Width(); }
  Integer Height() const { return Bitmap.Height(); }
};

// Walks the page's strips or tiles (chunky or one plane per sample) and stores their rows.
void DecodeTiffBlocks(TTiffPage& Page);
// JPEG-compressed strips or tiles, through the JPEG reader.
void DecodeTiffJpegBlocks(TTiffPage& Page);
// Pages in the first form of JPEG inside TIFF: one JPEG stream for the page, or one per
// strip sharing the page's JPEG header.
void DecodeTiffOldJpeg(TTiffPage& Page);
// Why such a page is refused before anything is allocated for it (its container, its mask):
// larger than the reader takes, or more than the file's data can describe. Empty when it
// may be decoded.
std::string TiffOldJpegPageRefusal(const TTIFFVars& v);
