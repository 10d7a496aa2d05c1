// Shared by the JPEG tests: test pictures, decoding files with our reader, and turning the
// container's rows into samples that compare with the reference tools' PNM output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/photo/jpeg/jpeg.h"
#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/pximage/bitmap.h"
#include "tests/support/pnm_image.h"

namespace jpegtest {

// A colour picture with smooth gradients, edges and fine noise, so every coding step has
// work; the same for the same size.
bwtest::PnmImage TestPicture(int width, int height, int channels = 3);

// Runs a shell command and fails the test when it does not exit 0.
void MustRun(const std::string& command);

struct DecodeResult {
  TPxBitmap bitmap;
  Integer rows = 0;
  bool aborted = false;
};

using DecodeOptions = TJpegDecodeOptions;

// Decodes from a memory copy of the bytes through the 65,536-byte buffered reader, the way
// files are read.
DecodeResult Decode(const std::vector<uint8_t>& bytes, TIOParamsVals& params, const DecodeOptions& options = {});
DecodeResult DecodeFile(const std::string& path, TIOParamsVals& params, const DecodeOptions& options = {});

// Writes the bitmap with our writer; answers the bytes (empty when aborted).
std::vector<uint8_t> Encode(TPxBitmap& bitmap, TIOParamsVals& params);

// The container's pixels as PNM samples: px8g as gray, px24RGB as red, green, blue.
bwtest::PnmImage ToPnm(const TPxBitmap& bitmap);
TPxBitmap FromPnm(const bwtest::PnmImage& image);

// Reads a reference tool's PNM output; fails the test when it cannot.
bwtest::PnmImage LoadPnm(const std::string& path);

}  // namespace jpegtest
