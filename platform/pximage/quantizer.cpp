/*
 * Picks a palette for an image and turns colours into indexes of it. The constructor settles on
 * one of three modes: a gray ramp, an exact list of colours, or a median cut over a histogram
 * whose entries are then moved towards the pixels they serve. GetRGBIndex and MapRow branch on
 * that mode, so the palette has to be final before the first lookup. In the two colour modes
 * answers are remembered in tables filled on first use, with a full search of the palette behind
 * them.
 */
#include "platform/pximage/quantizer.h"

#include <algorithm>
#include <cstring>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/pixel_convert.h"

namespace {

// Red goes highest: Key(0x12, 0x34, 0x56) is 0x123456. The top byte stays zero, so 0xFFFFFFFF can
// stand for "no colour yet" in the loops that remember the last key.
constexpr uint32_t Key(Byte r, Byte g, Byte b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b; }

bool IsGrayFormat(TPxPixelFormat pf) {
  return pf == px1g || pf == px8g || pf == px16g || pf == px32f;
}

// Walks the image as blue-green-red rows.
template <class RowFn>
void ForEachBgrRow(const TPxBitmap& image, RowFn&& fn) {
  const int w = image.Width();
  if (image.PixelFormat() == px24RGB) {
    for (int y = 0; y < image.Height(); ++y)
      if (!fn(image.GetScanLine(y), w)) return;
    return;
  }
  TPxRowConverter converter(image.PixelFormat(), px24RGB, image.Palette().data());
  // One buffer serves every converted row, so fn must finish with its pointer before it returns. A
  // false answer from fn ends the walk early.
  std::vector<Byte> row(size_t(w) * 3);
  for (int y = 0; y < image.Height(); ++y) {
    converter.Convert(image.GetScanLine(y), row.data(), w);
    if (!fn(row.data(), w)) return;
  }
}

// Median cut over a 5-bit-per-channel histogram.
constexpr int kSide = 32;
constexpr int kCells = kSide * kSide * kSide;
constexpr int Cell(int r, int g, int b) { return (r << 10) | (g << 5) | b; }

// The sums hold the full 8-bit channel values, not the 5-bit cell numbers, so a mean taken from
// them is finer than the cell grid.
struct Histogram {
  std::vector<uint32_t> count = std::vector<uint32_t>(kCells);
  std::vector<uint64_t> sum_r = std::vector<uint64_t>(kCells);
  std::vector<uint64_t> sum_g = std::vector<uint64_t>(kCells);
  std::vector<uint64_t> sum_b = std::vector<uint64_t>(kCells);
  std::vector<double> sum_sq = std::vector<double>(kCells);
};

struct Box {
  int lo[3], hi[3];  // inclusive cell bounds, r g b
  uint64_t count = 0;
  double sr = 0, sg = 0, sb = 0;
  double error = 0;  // sum of squared distances from the mean
};

// Totals the occupied cells and shrinks the bounds to them, which leaves pixels in the first and
// last plane of every side. A box without pixels keeps its old bounds and error.
void Measure(const Histogram& h, Box& box) {
  int lo[3] = {kSide, kSide, kSide}, hi[3] = {-1, -1, -1};
  box.count = 0;
  box.sr = box.sg = box.sb = 0;
  double sq = 0;
  for (int r = box.lo[0]; r <= box.hi[0]; ++r)
    for (int g = box.lo[1]; g <= box.hi[1]; ++g)
      for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
        const int c = Cell(r, g, b);
        if (!h.count[c]) continue;
        box.count += h.count[c];
        box.sr += double(h.sum_r[c]);
        box.sg += double(h.sum_g[c]);
        box.sb += double(h.sum_b[c]);
        sq += h.sum_sq[c];
        const int v[3] = {r, g, b};
        for (int i = 0; i < 3; ++i) {
          lo[i] = std::min(lo[i], v[i]);
          hi[i] = std::max(hi[i], v[i]);
        }
      }
  if (box.count) {
    std::copy(lo, lo + 3, box.lo);
    std::copy(hi, hi + 3, box.hi);
    // The squared distances come from the sums, without a second pass over the pixels. For reds 10
    // and 20 with the other channels 0: 500 - 30 x 30 / 2 = 50, which is 25 + 25.
    box.error = sq - (box.sr * box.sr + box.sg * box.sg + box.sb * box.sb) / double(box.count);
  }
}

// A box of a single cell cannot be cut, however large its error.
bool Splittable(const Box& b) {
  return b.hi[0] > b.lo[0] || b.hi[1] > b.lo[1] || b.hi[2] > b.lo[2];
}

// Splits along the longest side where the pixel count reaches half.
bool Split(const Histogram& h, Box& box, Box& other) {
  int axis = 0;
  for (int i = 1; i < 3; ++i)
    if (box.hi[i] - box.lo[i] > box.hi[axis] - box.lo[axis]) axis = i;
  std::vector<uint64_t> plane(kSide, 0);
  for (int r = box.lo[0]; r <= box.hi[0]; ++r)
    for (int g = box.lo[1]; g <= box.hi[1]; ++g)
      for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
        const int v[3] = {r, g, b};
        plane[size_t(v[axis])] += h.count[Cell(r, g, b)];
      }
  uint64_t acc = 0;
  int cut = box.lo[axis];
  // Stopping short of the last plane leaves the upper part at least one. With planes of 10, 50 and
  // 40 pixels the running count is 10, then 60, and 60 x 2 >= 100 cuts after the second.
  for (int p = box.lo[axis]; p < box.hi[axis]; ++p) {
    acc += plane[size_t(p)];
    cut = p;
    if (acc * 2 >= box.count) break;
  }
  other = box;
  box.hi[axis] = cut;
  other.lo[axis] = cut + 1;
  Measure(h, box);
  Measure(h, other);
  return box.count && other.count;
}

// Takes red, green, blue but fills TRGB in its own blue-first order. Adding 0.5 before the cast
// rounds to nearest: a sum of 301 over 2 pixels gives 151. The count must not be zero.
TRGB MeanOf(double sr, double sg, double sb, double count) {
  auto mean = [count](double s) { return Byte(std::clamp(s / count + 0.5, 0.0, 255.0)); };
  return TRGB{mean(sb), mean(sg), mean(sr)};
}

}  // namespace

// The cheap cases come first: a px8p palette that fits is taken over with its indexes unchanged,
// and a gray format needs no look at the pixels. A px8p image with a larger palette is judged by
// the colours its pixels really use.
TPxQuantizer::TPxQuantizer(const TPxBitmap& image, TRGB* palette, int ncolors) {
  const int n = std::clamp(ncolors, 1, 256);
  const TPxPixelFormat pf = image.PixelFormat();
  bool done = false;
  if (pf == px8p) {
    const int used = image.PaletteUsed() > 0 ? image.PaletteUsed() : 256;
    if (used <= n) {
      mode_ = Mode::Exact;
      palette_.assign(image.Palette().begin(), image.Palette().begin() + used);
      for (int i = 0; i < used; ++i) {
        const TRGB& c = palette_[size_t(i)];
        exact_.Insert(Key(c.r, c.g, c.b), Byte(i));
      }
      done = true;
    }
  }
  if (!done && IsGrayFormat(pf)) {
    BuildGrayRamp(n);
    done = true;
  }
  if (!done) {
    // One pass finds whether the image is gray and whether its colours fit the palette.
    bool all_gray = true, fits = true;
    std::vector<TRGB> met;
    uint32_t last = 0xFFFFFFFF;
    ForEachBgrRow(image, [&](const Byte* p, int w) {
      for (int x = 0; x < w; ++x, p += 3) {
        // This stands before the skips below, because the gray test must see every pixel,
        // including repeats and those met after the colours stopped fitting.
        all_gray = all_gray && p[0] == p[1] && p[1] == p[2];
        if (!fits) continue;
        const uint32_t key = Key(p[2], p[1], p[0]);
        if (key == last) continue;
        last = key;
        if (exact_.Find(key) >= 0) continue;
        // The palette is full and this is one colour more. The walk goes on only while the image
        // may still prove gray.
        if (int(met.size()) == n) {
          fits = false;
          continue;
        }
        exact_.Insert(key, Byte(met.size()));
        met.push_back(TRGB{p[0], p[1], p[2]});
      }
      return all_gray || fits;
    });
    // Gray wins even when the few levels met would fit exactly. An image without pixels would pass
    // the gray test unexamined, so it is kept out and ends with an empty exact palette.
    if (all_gray && !image.IsEmpty()) {
      exact_.Clear();
      BuildGrayRamp(n);
    } else if (fits) {
      mode_ = Mode::Exact;
      palette_ = std::move(met);
    } else {
      exact_.Clear();
      BuildMedianCut(image, n);
    }
  }
  if (palette) {
    for (int i = 0; i < n; ++i) palette[i] = i < int(palette_.size()) ? palette_[size_t(i)] : TRGB{};
  }
}

TPxQuantizer::~TPxQuantizer() = default;

void TPxQuantizer::BuildGrayRamp(int n) {
  mode_ = Mode::Gray;
  gray_ = true;
  palette_.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    // With n = 4 the ramp is 0, 64, 128, 192.
    const Byte v = Byte(std::min<Int64>(Round(256.0 / n * i), 255));
    palette_[size_t(i)] = TRGB{v, v, v};
  }
  for (int v = 0; v < 256; ++v) {
    int best = 0;
    // The strict comparison gives a tie to the lower entry: in that ramp level 32 maps to index 0
    // and level 33 to index 1.
    for (int i = 1; i < n; ++i)
      if (std::abs(palette_[size_t(i)].r - v) < std::abs(palette_[size_t(best)].r - v)) best = i;
    gray_index_[v] = Byte(best);
  }
}

void TPxQuantizer::BuildMedianCut(const TPxBitmap& image, int n) {
  mode_ = Mode::Reduced;
  Histogram h;
  ForEachBgrRow(image, [&h](const Byte* p, int w) {
    for (int x = 0; x < w; ++x, p += 3) {
      const int c = Cell(p[2] >> 3, p[1] >> 3, p[0] >> 3);
      ++h.count[c];
      h.sum_r[c] += p[2];
      h.sum_g[c] += p[1];
      h.sum_b[c] += p[0];
      h.sum_sq[c] += double(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    }
    return true;
  });
  std::vector<Box> boxes(1);
  boxes[0].lo[0] = boxes[0].lo[1] = boxes[0].lo[2] = 0;
  boxes[0].hi[0] = boxes[0].hi[1] = boxes[0].hi[2] = kSide - 1;
  Measure(h, boxes[0]);
  // The box with the largest error is cut next, until there are n boxes or none can be cut. Many
  // colours crowded into few cells therefore give fewer than n entries.
  while (int(boxes.size()) < n) {
    int worst = -1;
    for (int i = 0; i < int(boxes.size()); ++i)
      if (Splittable(boxes[size_t(i)]) && (worst < 0 || boxes[size_t(i)].error > boxes[size_t(worst)].error))
        worst = i;
    if (worst < 0) break;
    Box other;
    if (!Split(h, boxes[size_t(worst)], other)) break;
    // Appending may move the boxes, so it waits until Split has finished with its reference into
    // the vector.
    boxes.push_back(other);
  }
  palette_.clear();
  for (const Box& b : boxes)
    if (b.count) palette_.push_back(MeanOf(b.sr, b.sg, b.sb, double(b.count)));
  // Two rounds of moving each entry to the mean of the cells nearest to it.
  for (int round = 0; round < 2; ++round) {
    std::vector<double> sr(palette_.size()), sg(palette_.size()), sb(palette_.size()),
        cnt(palette_.size());
    for (int c = 0; c < kCells; ++c) {
      if (!h.count[c]) continue;
      const double k = h.count[c];
      const TRGB mean = MeanOf(double(h.sum_r[c]), double(h.sum_g[c]), double(h.sum_b[c]), k);
      // Nearest reads the palette as it stood at the start of the round; entries move only after
      // all cells are assigned.
      const size_t i = size_t(Nearest(mean));
      sr[i] += double(h.sum_r[c]);
      sg[i] += double(h.sum_g[c]);
      sb[i] += double(h.sum_b[c]);
      cnt[i] += k;
    }
    // An entry that attracted no cell keeps its colour, which also avoids a division by zero.
    for (size_t i = 0; i < palette_.size(); ++i)
      if (cnt[i] > 0) palette_[i] = MeanOf(sr[i], sg[i], sb[i], cnt[i]);
  }
  // Six bits a channel make 2^18 cells. The slots are 16 bits wide because they must hold -1
  // beside the indexes 0 to 255.
  cells_.reset(new int16_t[size_t(1) << 18]);
  std::fill(cells_.get(), cells_.get() + (size_t(1) << 18), int16_t(-1));
}

// Tries every entry by squared distance; equal distances go to the lowest index, and an empty
// palette answers 0.
int TPxQuantizer::Nearest(TRGB color) const {
  int best = 0, best_distance = 1 << 30;
  for (int i = 0; i < int(palette_.size()); ++i) {
    const TRGB& e = palette_[size_t(i)];
    const int db = e.b - color.b, dg = e.g - color.g, dr = e.r - color.r;
    const int distance = db * db + dg * dg + dr * dr;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

int TPxQuantizer::GetRGBIndex(TRGB color) const {
  switch (mode_) {
    case Mode::Gray: {
      // An already gray colour keeps its own level, whatever the gray weights are.
      const Byte level = color.r == color.g && color.g == color.b ? color.r : PxGrayOf(color.r, color.g, color.b);
      return gray_index_[level];
    }
    case Mode::Exact: {
      const uint32_t key = Key(color.r, color.g, color.b);
      const int held = exact_.Find(key);
      if (held >= 0) return held;
      // A colour outside the palette is searched for once and then remembered, apart from the
      // exact entries.
      auto it = others_.find(key);
      if (it != others_.end()) return it->second;
      const int index = Nearest(color);
      others_[key] = Byte(index);
      return index;
    }
    case Mode::Reduced: {
      const size_t cell = (size_t(color.r >> 2) << 12) | (size_t(color.g >> 2) << 6) | (color.b >> 2);
      int16_t& slot = cells_[cell];
      if (slot < 0) {
        // The search uses the middle of the cell, not the colour asked for, so the answer does not
        // depend on which colour of the cell came first. A red of 201 falls in step 50 (200 to
        // 203) and is searched as 202.
        const TRGB centre{Byte((color.b & 0xFC) | 2), Byte((color.g & 0xFC) | 2), Byte((color.r & 0xFC) | 2)};
        slot = int16_t(Nearest(centre));
      }
      return slot;
    }
  }
  return 0;
}

void TPxQuantizer::MapRow(const Byte* bgr, Byte* indexes, int width) const {
  switch (mode_) {
    case Mode::Gray:
      for (int x = 0; x < width; ++x, bgr += 3) {
        const Byte level =
            bgr[0] == bgr[1] && bgr[1] == bgr[2] ? bgr[0] : PxGrayOf(bgr[2], bgr[1], bgr[0]);
        indexes[x] = gray_index_[level];
      }
      return;
    case Mode::Reduced: {
      int16_t* cells = cells_.get();
      for (int x = 0; x < width; ++x, bgr += 3) {
        const size_t cell = (size_t(bgr[2] >> 2) << 12) | (size_t(bgr[1] >> 2) << 6) | (bgr[0] >> 2);
        const int16_t known = cells[cell];
        // Known cells are answered here without a call; GetRGBIndex fills the slot the first time.
        indexes[x] = Byte(known >= 0 ? known : GetRGBIndex(TRGB{bgr[0], bgr[1], bgr[2]}));
      }
      return;
    }
    case Mode::Exact: {
      // Neighbouring pixels often repeat: the last answer saves a lookup.
      uint32_t last_key = 0xFFFFFFFF;
      Byte last_index = 0;
      for (int x = 0; x < width; ++x, bgr += 3) {
        const uint32_t key = Key(bgr[2], bgr[1], bgr[0]);
        if (key != last_key) {
          last_key = key;
          last_index = Byte(GetRGBIndex(TRGB{bgr[0], bgr[1], bgr[2]}));
        }
        indexes[x] = last_index;
      }
      return;
    }
  }
}
