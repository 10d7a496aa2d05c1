/*
 * Carries pictures between PNM samples, bitmaps and in-memory JPEG bytes, so a test can encode a
 * picture, decode it and compare samples. Both coding directions run on memory streams with a
 * fresh abort flag. Decoding reports the flag beside the bitmap, while encoding turns an abort
 * into an empty result.
 */
#include "tests/codecs/photo/jpeg_test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "codecs/photo/jpeg/jpeg.h"
#include "tests/support/test_support.h"

namespace jpegtest {

bwtest::PnmImage TestPicture(int width, int height, int channels) {
  bwtest::PnmImage p;
  p.width = width;
  p.height = height;
  p.channels = channels;
  p.samples.resize(size_t(width) * height * channels);
  // The fixed seed and the unsigned wraparound repeat the same noise in each call.
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      // One offset from -8 to 8, shared by the pixel's channels.
      const int n = int((noise >> 16) % 17) - 8;
      // Cells of 13 x 11 pixels put edges inside the 8 x 8 coding blocks; at x 26, y 33 the sum is
      // 2 + 3, so the cell is lit.
      const bool block = ((x / 13) + (y / 11)) % 5 == 0;
      // A side of one pixel would divide by zero without the max.
      const int v[3] = {x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1),
                        block ? 240 : (x + y) * 255 / std::max(1, width + height - 2)};
      for (int c = 0; c < channels; ++c) p.at(x, y, c) = uint16_t(std::clamp(v[c] + n, 0, 255));
    }
  return p;
}

void MustRun(const std::string& command) {
  const bwtest::CommandResult r = bwtest::Run(command, true);
  // A fatal assertion leaves only this function; the caller carries on.
  ASSERT_EQ(r.exit_code, 0) << command << "\n" << r.out;
}

DecodeResult Decode(const std::vector<uint8_t>& bytes, TIOParamsVals& params, const DecodeOptions& o) {
  TMemoryStream memory;
  if (!bytes.empty()) memory.Write(bytes.data(), Int64(bytes.size()));
  // Writing left the position at the end, so the reader would find nothing.
  memory.SetPosition(0);
  TPxBufferedReadStream stream(memory, 65536);
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  DecodeResult r;
  r.rows = DecodeJpeg(stream, r.bitmap, params, progress, o);
  r.aborted = abort.load();
  return r;
}

DecodeResult DecodeFile(const std::string& path, TIOParamsVals& params, const DecodeOptions& options) {
  return Decode(bwtest::ReadFileBytes(path), params, options);
}

std::vector<uint8_t> Encode(TPxBitmap& bitmap, TIOParamsVals& params) {
  TMemoryStream out;
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  EncodeJpeg(out, bitmap, params, progress);
  if (abort.load()) return {};
  out.SetPosition(0);
  return out.Release();
}

bwtest::PnmImage ToPnm(const TPxBitmap& bitmap) {
  bwtest::PnmImage p;
  p.width = bitmap.Width();
  p.height = bitmap.Height();
  // Any format but px8g is read as three bytes a pixel.
  p.channels = bitmap.PixelFormat() == px8g ? 1 : 3;
  p.samples.resize(size_t(p.width) * p.height * p.channels);
  for (int y = 0; y < p.height; ++y) {
    const Byte* row = bitmap.GetScanLine(y);
    for (int x = 0; x < p.width; ++x) {
      if (p.channels == 1) {
        p.at(x, y, 0) = row[x];
      } else {
        // Bitmap rows hold blue first, PNM samples red first.
        p.at(x, y, 0) = row[x * 3 + 2];
        p.at(x, y, 1) = row[x * 3 + 1];
        p.at(x, y, 2) = row[x * 3];
      }
    }
  }
  return p;
}

TPxBitmap FromPnm(const bwtest::PnmImage& image) {
  TPxBitmap b;
  b.Allocate(image.width, image.height, image.channels == 1 ? px8g : px24RGB);
  for (int y = 0; y < image.height; ++y) {
    Byte* row = b.GetScanLine(y);
    for (int x = 0; x < image.width; ++x) {
      if (image.channels == 1) {
        // The cast keeps the low eight bits, so samples must not exceed 255: 256 would become 0.
        row[x] = Byte(image.at(x, y, 0));
      } else {
        row[x * 3 + 2] = Byte(image.at(x, y, 0));
        row[x * 3 + 1] = Byte(image.at(x, y, 1));
        row[x * 3] = Byte(image.at(x, y, 2));
      }
    }
  }
  return b;
}

bwtest::PnmImage LoadPnm(const std::string& path) {
  bwtest::PnmImage p;
  EXPECT_TRUE(bwtest::ReadPnm(path, p)) << path;
  return p;
}

}  // namespace jpegtest
