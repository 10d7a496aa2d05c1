// Which of the library's pixel formats stand for which of ours, both ways, and how the rows
// of a stored format become rows of the container.
#pragma once

#include "codecs/more/hdphoto/hdphoto_jxr.h"
#include "platform/pximage/pixel_format.h"

// The step from the library's row to the container's row (and alpha channel).
enum class THdpUnpack : uint8_t {
  kDirect,      // the same bytes
  kInvertCmyk,  // ink as stored, 255 minus ink held
  kRgbSwap,     // red first as stored, blue first held
  kBgrx,        // a fourth unused byte dropped
  kBgra,        // blue, green, red, alpha
  kRgba,        // red, green, blue, alpha
  kPbgra,       // as kBgra, colours multiplied by alpha
  kPrgba,       // as kRgba, colours multiplied by alpha
  kRgba64,      // 16-bit red, green, blue, alpha
  kCmyk64,      // 16-bit ink, the high bytes held
  kCmyka,       // 8-bit ink and alpha
};

struct THdpReadPlan {
  PKPixelFormatGUID decode{};  // what the library is asked to give
  bool convert = false;        // through the library's format converter
  TPxPixelFormat pf = pxnull;  // what the container holds
  THdpUnpack unpack = THdpUnpack::kDirect;
  int bytes_per_pixel = 0;     // of the library's rows; 0 for 1-bit rows
  bool alpha = false;
};

// False for a stored format that no plan reads.
bool PlanHdpRead(const PKPixelFormatGUID& stored, THdpReadPlan& plan);

// The library's format for a container of pf, with or without alpha; false when pf is
// written through a 24-bit copy of the image.
bool HdpWriteFormat(TPxPixelFormat pf, bool alpha, PKPixelFormatGUID& format);

