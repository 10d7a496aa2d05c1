// Decoding TIFF bytes through the reader and laying the result out as plain sample runs, so
// that it compares with what the reference tools print.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"

namespace tifftest {

struct Decoded {
  bool aborted = false;
  std::string reason;  // the first reason the reader gave
  Integer pages = 0;
  TPxBitmap bitmap;
  std::unique_ptr<TPxMask> mask;
  TIOParamsVals params;
};

// Page 0 (unless setup picks another) of a TIFF held in memory, with pixels. Native keeps
// the file's own pixel format where the container has one.
std::unique_ptr<Decoded> DecodeBytes(const std::vector<uint8_t>& file, bool native,
                                     const std::function<void(TIOParamsVals&)>& setup = {},
                                     bool ignore_alpha = false);

// Red, green, blue of every pixel, 8 bits each, whatever the container's format.
std::vector<uint16_t> Rgb8(const TPxBitmap& b);
// 16-bit grey values of a px16g container; 16-bit red, green, blue of a px48RGB one.
std::vector<uint16_t> Samples16(const TPxBitmap& b);
// Ink amounts (cyan, magenta, yellow, black) of a pxCMYK container.
std::vector<uint16_t> Inks(const TPxBitmap& b);
// Every value of the mask.
std::vector<uint16_t> MaskValues(const TPxMask& m);

// Raw samples printed by a tool: 8-bit bytes, or 16-bit big-endian pairs.
std::vector<uint16_t> Samples8(const std::string& bytes);
std::vector<uint16_t> Samples16BigEndian(const std::string& bytes);

}  // namespace tifftest
