// What the tests of the further codecs share: running a reader or writer over bytes in
// memory, and turning a container into the RGB samples that reference tools write.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"
#include "tests/support/pnm_image.h"
#include "tests/support/test_support.h"

namespace bwtest {

using Bytes = std::vector<uint8_t>;

// Every pixel byte (and alpha value) of two containers, row by row.
inline testing::AssertionResult SameContainer(const TPxBitmap& a, const TPxBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
    return testing::AssertionFailure() << "size or format differ: " << a.Width() << "x" << a.Height() << " pf "
                                       << int(a.PixelFormat()) << " against " << b.Width() << "x" << b.Height()
                                       << " pf " << int(b.PixelFormat());
  const size_t used = size_t((Int64(a.Width()) * a.BitCount() + 7) / 8);
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.GetScanLine(y), b.GetScanLine(y), used) != 0)
      return testing::AssertionFailure() << "row " << y << " differs";
  const bool alpha_a = a.HasAlphaChannel() && !a.AlphaChannelIfAny()->Full();
  const bool alpha_b = b.HasAlphaChannel() && !b.AlphaChannelIfAny()->Full();
  if (alpha_a != alpha_b) return testing::AssertionFailure() << "only one has transparency";
  if (alpha_a) return SameContainer(*a.AlphaChannelIfAny(), *b.AlphaChannelIfAny());
  return testing::AssertionSuccess();
}

// A progress record with its own abort flag, recording every percentage reported.
struct ProgressProbe {
  std::atomic<bool> aborting{false};
  TFailureReason reason;
  std::vector<int> reports;
  TProgressRec rec;
  ProgressProbe() {
    rec.Aborting = &aborting;
    rec.Reason = &reason;
    rec.fOnProgress = [this](void*, Integer per) { reports.push_back(per); };
  }
  bool Aborted() const { return aborting.load(); }
};

// The container as 8-bit RGB samples (1-bit: 0 black, 255 white; palette: its colours;
// 16-bit: the high byte).
inline PnmImage RgbOf(const TPxBitmap& bitmap) {
  PnmImage img;
  img.width = bitmap.Width();
  img.height = bitmap.Height();
  img.channels = 3;
  img.samples.resize(size_t(img.width) * img.height * 3);
  for (int y = 0; y < img.height; ++y) {
    const Byte* line = bitmap.GetScanLine(y);
    for (int x = 0; x < img.width; ++x) {
      TRGB c{};
      switch (bitmap.PixelFormat()) {
        case px1g: {
          const Byte v = (line[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
          c = TRGB{v, v, v};
          break;
        }
        case px8p: c = bitmap.GetPalette(line[x]); break;
        case px8g: c = TRGB{line[x], line[x], line[x]}; break;
        case px16g: {
          const Byte v = Byte(reinterpret_cast<const uint16_t*>(line)[x] >> 8);
          c = TRGB{v, v, v};
          break;
        }
        case px48RGB: {
          const uint16_t* p = reinterpret_cast<const uint16_t*>(line) + 3 * x;
          c = TRGB{Byte(p[2] >> 8), Byte(p[1] >> 8), Byte(p[0] >> 8)};
          break;
        }
        default: c = reinterpret_cast<const TRGB*>(line)[x]; break;
      }
      img.at(x, y, 0) = c.r;
      img.at(x, y, 1) = c.g;
      img.at(x, y, 2) = c.b;
    }
  }
  return img;
}

// The samples a tool gives for a file, as 8-bit RGB through ImageMagick's PPM writer.
inline bool ToolRgb(const std::string& command_to_ppm, const std::string& ppm_path, PnmImage& out) {
  if (Run(command_to_ppm).exit_code != 0) return false;
  if (!ReadPnm(ppm_path, out)) return false;
  if (out.channels == 1) {
    PnmImage rgb = out;
    rgb.channels = 3;
    rgb.samples.resize(out.samples.size() * 3);
    for (size_t i = 0; i < out.samples.size(); ++i)
      for (int c = 0; c < 3; ++c) rgb.samples[i * 3 + size_t(c)] = out.samples[i];
    out = rgb;
  }
  if (out.maxval == 65535)
    for (auto& s : out.samples) s = uint16_t(s >> 8);
  out.maxval = 255;
  return true;
}

inline Bytes StreamBytes(TMemoryStream& s) {
  return Bytes(s.Memory(), s.Memory() + s.Size());
}

// Largest difference between two images of the same size; the largest int when the sizes
// differ, so that no bound on the difference holds for pictures of different sizes.
inline int MaxDiff(const PnmImage& a, const PnmImage& b) {
  if (a.width != b.width || a.height != b.height || a.samples.size() != b.samples.size())
    return std::numeric_limits<int>::max();
  int worst = 0;
  for (size_t i = 0; i < a.samples.size(); ++i)
    worst = std::max(worst, std::abs(int(a.samples[i]) - int(b.samples[i])));
  return worst;
}

// The ImageMagick command that paints a picture with edges, gradients and flat areas
// (8-bit RGB) into path.
inline std::string ToolPictureCommand(const std::string& path, int w, int h) {
  return std::string(kConvert) + " -size " + std::to_string(w) + "x" + std::to_string(h) +
         " gradient:red-blue -fill '#30c060' -draw 'rectangle 2,3 " + std::to_string(w / 2) + "," +
         std::to_string(h / 2) + "' -fill white -draw 'circle " + std::to_string(w * 3 / 4) + "," +
         std::to_string(h * 3 / 4) + " " + std::to_string(w * 3 / 4 + 3) + "," + std::to_string(h * 3 / 4) +
         "' -depth 8 " + Quote(path);
}

// That picture, made in a folder.
inline std::string MakeToolPicture(const TempDir& dir, const std::string& name, int w, int h) {
  const std::string path = dir.file(name);
  Run(ToolPictureCommand(path, w, h));
  return path;
}

}  // namespace bwtest
