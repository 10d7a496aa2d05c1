#include "platform/pximage/channel_match.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/pixel_convert.h"
#include "platform/pximage/row_parallel.h"

namespace {

// A frame pixel: every channel this dark (JPEG ringing lifts a black bar a little).
constexpr int kFrameLevel = 16;

struct TRect {
  int x0, y0, x1, y1;  // x1, y1 exclusive
};

bool IsFramePixel(const Byte* bgr) { return bgr[0] <= kFrameLevel && bgr[1] <= kFrameLevel && bgr[2] <= kFrameLevel; }

bool RowIsFrame(const TPxBitmap& b, int y, int x0, int x1) {
  const Byte* p = b.GetScanLine(y) + 3 * x0;
  for (int x = x0; x < x1; ++x, p += 3)
    if (!IsFramePixel(p)) return false;
  return true;
}

bool ColumnIsFrame(const TPxBitmap& b, int x, int y0, int y1) {
  for (int y = y0; y < y1; ++y)
    if (!IsFramePixel(b.GetScanLine(y) + 3 * x)) return false;
  return true;
}

// The reference without the black lines along its edges.
TRect Scene(const TPxBitmap& b) {
  TRect r{0, 0, b.Width(), b.Height()};
  while (r.y0 < r.y1 && RowIsFrame(b, r.y0, r.x0, r.x1)) ++r.y0;
  while (r.y1 > r.y0 && RowIsFrame(b, r.y1 - 1, r.x0, r.x1)) --r.y1;
  while (r.x0 < r.x1 && ColumnIsFrame(b, r.x0, r.y0, r.y1)) ++r.x0;
  while (r.x1 > r.x0 && ColumnIsFrame(b, r.x1 - 1, r.y0, r.y1)) --r.x1;
  return r;
}

// Cumulative counts of the reference's 256 levels per channel (red, green, blue).
using TReferenceCdf = std::array<std::array<double, 257>, 3>;

TReferenceCdf ReferenceCdf(const TPxBitmap& b, const TRect& r) {
  std::array<std::array<uint32_t, 256>, 3> counts{};
  for (int y = r.y0; y < r.y1; ++y) {
    const Byte* p = b.GetScanLine(y) + 3 * r.x0;
    for (int x = r.x0; x < r.x1; ++x, p += 3)
      for (int c = 0; c < 3; ++c) ++counts[size_t(c)][p[2 - c]];
  }
  TReferenceCdf cdf{};
  for (size_t c = 0; c < 3; ++c)
    for (size_t v = 0; v < 256; ++v) cdf[c][v + 1] = cdf[c][v] + counts[c][v];
  return cdf;
}

// The reference level below which a share q of its samples lie, reading each level's
// samples as spread evenly over [level - 0.5, level + 0.5], so a 16-bit picture is not
// pressed into 256 steps.
double ReferenceLevel(const std::array<double, 257>& cdf, double q) {
  const double target = q * cdf[256];
  const auto above = std::upper_bound(cdf.begin() + 1, cdf.end(), target);
  if (above == cdf.end()) return 255.0;
  const size_t level = size_t(above - cdf.begin()) - 1;
  const double in_level = cdf[level + 1] - cdf[level];
  return std::clamp(double(level) - 0.5 + (target - cdf[level]) / in_level, 0.0, 255.0);
}

// One table per channel from the picture's histogram of Levels values: each value goes to
// the reference level of its own middle share.
template <typename TSample>
std::vector<TSample> ChannelTable(const std::vector<uint64_t>& histogram, const std::array<double, 257>& reference,
                                  double top) {
  std::vector<TSample> table(histogram.size());
  uint64_t total = 0;
  for (uint64_t n : histogram) total += n;
  uint64_t below = 0;
  for (size_t v = 0; v < histogram.size(); ++v) {
    const double q = (double(below) + double(histogram[v]) / 2) / double(total);
    table[v] = TSample(std::clamp(ReferenceLevel(reference, q) * top / 255.0 + 0.5, 0.0, top));
    below += histogram[v];
  }
  return table;
}

template <typename TSample>
void Match(TPxBitmap& b, const TReferenceCdf& reference, size_t levels, double top, const int order[3]) {
  std::array<std::vector<uint64_t>, 3> histogram;
  for (auto& h : histogram) h.assign(levels, 0);
  std::mutex merge;
  const int width = b.Width();
  PxForRowBands(b.Height(), 0, [&](int first, int count) {
    std::array<std::vector<uint64_t>, 3> own;
    for (auto& h : own) h.assign(levels, 0);
    for (int y = first; y < first + count; ++y) {
      const TSample* p = reinterpret_cast<const TSample*>(b.GetScanLine(y));
      for (int x = 0; x < width; ++x, p += 3)
        for (int c = 0; c < 3; ++c) ++own[size_t(c)][p[order[c]]];
    }
    std::lock_guard lock(merge);
    for (size_t c = 0; c < 3; ++c)
      for (size_t v = 0; v < levels; ++v) histogram[c][v] += own[c][v];
  });
  std::array<std::vector<TSample>, 3> table;
  for (size_t c = 0; c < 3; ++c) table[c] = ChannelTable<TSample>(histogram[c], reference[c], top);
  PxForRowBands(b.Height(), 0, [&](int first, int count) {
    for (int y = first; y < first + count; ++y) {
      TSample* p = reinterpret_cast<TSample*>(b.GetScanLine(y));
      for (int x = 0; x < width; ++x, p += 3)
        for (int c = 0; c < 3; ++c) p[order[c]] = table[size_t(c)][p[order[c]]];
    }
  });
}

}  // namespace

bool PxMatchChannelsTo(TPxBitmap& Bitmap, const TPxBitmap& Reference) {
  if (Bitmap.IsEmpty() || Reference.IsEmpty()) return false;
  if (Bitmap.PixelFormat() != px24RGB && Bitmap.PixelFormat() != px48RGB) return false;
  TPxBitmap converted;
  const TPxBitmap* reference = &Reference;
  if (Reference.PixelFormat() != px24RGB) {
    if (!PxConvertBitmap(Reference, converted, px24RGB)) return false;
    reference = &converted;
  }
  const TRect scene = Scene(*reference);
  if (scene.x0 >= scene.x1 || scene.y0 >= scene.y1) return false;
  const TReferenceCdf cdf = ReferenceCdf(*reference, scene);
  // Where red, green and blue sit in a pixel of each format.
  static const int kBgr[3] = {2, 1, 0}, kRgb[3] = {0, 1, 2};
  if (Bitmap.PixelFormat() == px24RGB) Match<uint8_t>(Bitmap, cdf, 256, 255.0, kBgr);
  else Match<uint16_t>(Bitmap, cdf, 65536, 65535.0, kRgb);
  return true;
}
