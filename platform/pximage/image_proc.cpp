/*
 * Edits one bitmap in place, as 24-bit blue, green, red rows for all but turns. An adjustment that
 * treats each channel by itself becomes three 256-entry tables, and ApplyTables either runs them
 * over the pixels or, between BeginUpdate and EndUpdate, folds them into pending tables so that
 * several adjustments cost one pass. Operations that mix channels or look at neighbours work on
 * the pixels directly. They begin with Prepare, which first writes out what is pending, so effects
 * keep the order of the calls. ForRows shares rows among threads and reports progress between its
 * steps from the calling thread.
 */
#include "platform/pximage/image_proc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/orientation.h"
#include "platform/pximage/row_parallel.h"

namespace {

using TTable = std::array<Byte, 256>;

// Rounds to nearest by adding a half before truncation, so 116.25 gives 116 and 127.5 gives 128.
// Values outside 0..255 are cut before the conversion to int, which could not hold a huge one.
Byte Clip(double v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 255) return 255;
  return Byte(int(v + 0.5));
}

Byte ClipInt(int v) { return Byte(std::clamp(v, 0, 255)); }

TTable Identity() {
  TTable t;
  for (int v = 0; v < 256; ++v) t[size_t(v)] = Byte(v);
  return t;
}

// Samples f at the 256 possible levels, so f may be slow or leave 0..255: it runs once per level,
// not per pixel, and Clip rounds and limits what it returns.
template <class F>
TTable MakeTable(F f) {
  TTable t;
  for (int v = 0; v < 256; ++v) t[size_t(v)] = Clip(f(double(v)));
  return t;
}

struct TGrayCoefs {
  int r, g, b;
};
// Copied out once per operation, so the row loops on other threads work from plain numbers and
// don't go back to the settings object.
TGrayCoefs GrayCoefs() {
  const TPxGlobalSettings& s = PxGlobalSettings();
  return {s.RedToGrayCoef, s.GreenToGrayCoef, s.BlueToGrayCoef};
}
// The gray level of a pixel (blue, green, red bytes), in real numbers.
inline double GrayOf(const Byte* p, const TGrayCoefs& c) {
  return (p[2] * c.r + p[1] * c.g + p[0] * c.b) / 100.0;
}

// Hue-saturation-lightness, all 0..1.
void RgbToHsl(double r, double g, double b, double& h, double& s, double& l) {
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  l = (mx + mn) / 2;
  // Gray has no hue, and leaving here also keeps the divisions below sound: d is above 0, and the
  // sum of the two extremes is neither 0 nor 2.
  if (mx == mn) {
    h = s = 0;
    return;
  }
  const double d = mx - mn;
  s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  // Hue is counted in sixths of a turn from the dominant channel. The 6 keeps it from going
  // negative: red 1, green 0, blue 0.5 gives -0.5 + 6 = 5.5, which the last line turns into 0.917.
  if (mx == r) h = (g - b) / d + (g < b ? 6 : 0);
  else if (mx == g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  h /= 6;
}

// p and q are the colour's lowest and highest channel value; t is the hue shifted by a third of a
// turn either way. With a hue in 0..1, t stays within -1/3..4/3, so one wrap is enough.
double HueToChannel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

void HslToRgb(double h, double s, double l, double& r, double& g, double& b) {
  if (s == 0) {
    r = g = b = l;
    return;
  }
  // q becomes the largest channel and p the smallest, with the lightness midway between them. Full
  // saturation at lightness 0.5 gives q = 1 and p = 0, so hue 0 comes out as pure red.
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  r = HueToChannel(p, q, h + 1.0 / 3);
  g = HueToChannel(p, q, h);
  b = HueToChannel(p, q, h - 1.0 / 3);
}

}  // namespace

void BlackBodyWhite(Double Kelvin, Double& Red, Double& Green, Double& Blue) {
  // Chromaticity of the Planckian locus by its cubic fit over 1667..25000 K, then CIE XYZ
  // to linear sRGB.
  const double t = std::clamp(Kelvin, 1667.0, 25000.0);
  const double t2 = t * t, t3 = t2 * t;
  const double x = t <= 4000 ? -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910
                             : -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
  double y;
  if (t <= 2222) y = -1.1063814 * x * x * x - 1.34811020 * x * x + 2.18555832 * x - 0.20219683;
  else if (t <= 4000) y = -0.9549476 * x * x * x - 1.37418593 * x * x + 2.09137015 * x - 0.16748867;
  else y = 3.0817580 * x * x * x - 5.87338670 * x * x + 3.75112997 * x - 0.37001483;
  const double X = x / y, Y = 1, Z = (1 - x - y) / y;
  // Very warm whites lie outside the sRGB gamut and give a negative blue, so negative channels are
  // cut to 0.
  const double r = std::max(0.0, 3.2406 * X - 1.5372 * Y - 0.4986 * Z);
  const double g = std::max(0.0, -0.9689 * X + 1.8758 * Y + 0.0415 * Z);
  const double b = std::max(0.0, 0.0557 * X - 0.2040 * Y + 1.0570 * Z);
  // Dividing by the largest channel makes it 1, so the result carries the tint of the white and
  // not its brightness.
  const double m = std::max({r, g, b});
  Red = r / m;
  Green = g / m;
  Blue = b / m;
}

// --- Plumbing --------------------------------------------------------------------------------

TPxBitmap* TPxImageProc::Prepare() {
  if (!fBitmap || fBitmap->IsEmpty()) return nullptr;
  // Whatever runs next sees the pixels as every earlier operation left them.
  FlushTables();
  if (fBitmap->PixelFormat() != px24RGB) fBitmap->SetPixelFormat(px24RGB);
  return fBitmap->PixelFormat() == px24RGB ? fBitmap : nullptr;
}

void TPxImageProc::Progress(Integer per) {
  if (OnProgress) OnProgress(this, per);
}

// fn gets a first row and a count, and may be called from several threads at once, so it must
// write only to the rows it was given. Callers must have a bitmap, normally through Prepare.
void TPxImageProc::ForRows(const std::function<void(int, int)>& fn) {
  const int rows = fBitmap->Height();
  if (!OnProgress) {
    PxForRowBands(rows, Threads, fn);
    return;
  }
  // Ten steps, each split across the threads, so that progress comes from this thread.
  constexpr int kSteps = 10;
  for (int step = 0; step < kSteps; ++step) {
    // Neighbouring steps share a boundary, so no row is missed or done twice: 25 rows give 0..2,
    // then 2..5, and so on. The 64-bit product can't overflow on tall images.
    const int first = int(int64_t(rows) * step / kSteps), last = int(int64_t(rows) * (step + 1) / kSteps);
    // Bands are counted from the start of the step, so the step's first row is added back.
    PxForRowBands(last - first, Threads, [&](int f, int n) { fn(first + f, n); });
    // The last step reports nothing, since the callers send 100 themselves when the work is done.
    if (step + 1 < kSteps) Progress((step + 1) * 100 / kSteps);
  }
}

void TPxImageProc::BeginUpdate() { ++fUpdating; }

// Calls nest, and only the outermost one writes the pending tables to the pixels. A call without a
// matching BeginUpdate does nothing.
void TPxImageProc::EndUpdate() {
  if (fUpdating > 0 && --fUpdating == 0) FlushTables();
}

void TPxImageProc::FlushTables() {
  if (!fTablesPending) return;
  // Cleared before ApplyTables runs, because that calls Prepare, which calls this method again;
  // with the flag still set the two would recurse without end.
  fTablesPending = false;
  const int updating = fUpdating;
  // With the update count at 0, ApplyTables takes its direct path. Otherwise it would fold the
  // pending tables into themselves and leave the pixels alone. The count is restored afterwards,
  // so an open update goes on collecting.
  fUpdating = 0;
  const TTable b = std::to_array(fPending[0]), g = std::to_array(fPending[1]), r = std::to_array(fPending[2]);
  ApplyTables(b.data(), g.data(), r.data());
  fUpdating = updating;
}

// The tables come in the byte order of a pixel: blue, green, red. During an update the pixels
// don't change yet and no progress is sent; True then means that the tables were taken up.
bool TPxImageProc::ApplyTables(const Byte* Blue, const Byte* Green, const Byte* Red) {
  if (fUpdating > 0) {
    if (!fBitmap || fBitmap->IsEmpty()) return false;
    if (!fTablesPending) {
      if (!Prepare()) return false;
      // A new batch starts from tables that change nothing, so the first adjustment folds in
      // unaltered.
      for (auto& t : fPending)
        for (int v = 0; v < 256; ++v) t[v] = Byte(v);
      fTablesPending = true;
    }
    const Byte* tables[3] = {Blue, Green, Red};
    // The new table is looked up through the result of the earlier ones, which keeps call order
    // and the clipping between steps. Adding 10 and then taking 10 away sends 250 to 255 and then
    // 245, just as two separate passes would.
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v < 256; ++v) fPending[c][v] = tables[c][fPending[c][v]];
    return true;
  }
  TPxBitmap* bm = Prepare();
  if (!bm) return false;
  Progress(0);
  const int width = bm->Width();
  ForRows([&](int first, int count) {
    for (int y = first; y < first + count; ++y) {
      Byte* p = bm->GetScanLine(y);
      for (int x = 0; x < width; ++x, p += 3) {
        p[0] = Blue[p[0]];
        p[1] = Green[p[1]];
        p[2] = Red[p[2]];
      }
    }
  });
  Progress(100);
  return true;
}

// --- Colour adjustments ----------------------------------------------------------------------

bool TPxImageProc::GammaCorrect(Double Gamma, TPxChannels Channels) {
  const TTable id = Identity();
  // A Gamma above 1 lightens the middle tones and leaves 0 and 255 in place: Gamma 2 takes 64 to
  // 128. Zero, negative or NaN values fall back to the identity table, which avoids the division
  // by 0.
  const TTable t = Gamma > 0 ? MakeTable([&](double v) { return 255 * std::pow(v / 255, 1 / Gamma); }) : id;
  return ApplyTables(Channels.Contains(chBlue) ? t.data() : id.data(), Channels.Contains(chGreen) ? t.data() : id.data(),
                     Channels.Contains(chRed) ? t.data() : id.data());
}

bool TPxImageProc::AdjustBrightnessContrastSaturation(Integer Brightness, Integer Contrast, Integer Saturation) {
  // Brightness scales from black, then contrast stretches about the middle, 127.5. With Brightness
  // 20 and Contrast 50, level 100 becomes 120, then 127.5 - 7.5 x 1.5 = 116.25, stored as 116.
  const TTable t = MakeTable(
      [&](double v) { return (v * (100 + Brightness) / 100 - 127.5) * (100 + Contrast) / 100 + 127.5; });
  // Without a saturation change the channels stay independent, so the tables can join a pending
  // batch. Saturation needs all three channels of a pixel and therefore a pass of its own.
  if (Saturation == 0) return ApplyTables(t.data(), t.data(), t.data());
  TPxBitmap* bm = Prepare();
  if (!bm) return false;
  Progress(0);
  const int width = bm->Width();
  const TGrayCoefs coefs = GrayCoefs();
  const double k = (100 + Saturation) / 100.0;
  ForRows([&](int first, int count) {
    for (int y = first; y < first + count; ++y) {
      Byte* p = bm->GetScanLine(y);
      for (int x = 0; x < width; ++x, p += 3) {
        p[0] = t[p[0]];
        p[1] = t[p[1]];
        p[2] = t[p[2]];
        const double gray = GrayOf(p, coefs);
        // Moves each channel away from or towards the pixel's gray level: with gray 100 and k 1.5,
        // a channel of 150 becomes 175. Saturation -100 makes k 0 and leaves plain gray.
        for (int c = 0; c < 3; ++c) p[c] = Clip(gray + (p[c] - gray) * k);
      }
    }
  });
  Progress(100);
  return true;
}

bool TPxImageProc::IntensityRGBAll(Integer r, Integer g, Integer b) {
  // Levels pushed past either end are clipped, so an opposite offset later doesn't bring them
  // back.
  const auto offset = [](int d) { return MakeTable([d](double v) { return v + d; }); };
  const TTable tr = offset(r), tg = offset(g), tb = offset(b);
  return ApplyTables(tb.data(), tg.data(), tr.data());
}

bool TPxImageProc::AdjustTemperature(Integer Kelvin) {
  double r, g, b, r0, g0, b0;
  BlackBodyWhite(Kelvin, r, g, b);
  // Factors are taken relative to the white at 6500 K, so Kelvin 6500 leaves the picture as it is.
  // Lower values weaken blue against red and warm the picture; BlackBodyWhite limits the range to
  // 1667..25000.
  BlackBodyWhite(6500, r0, g0, b0);
  const auto scale = [](double f) { return MakeTable([f](double v) { return v * f; }); };
  const TTable tr = scale(r / r0), tg = scale(g / g0), tb = scale(b / b0);
  return ApplyTables(tb.data(), tg.data(), tr.data());
}

bool TPxImageProc::AdjustTint(Integer Tint) {
  // Green loses the share a, while red and blue gain half of it each, so the three factors still
  // add up to 3. Tint 36 turns a gray of 200 into green 180 and red and blue 210; the sum stays
  // 600 unless something clips.
  const double a = Tint / 360.0;
  const TTable tg = MakeTable([a](double v) { return v * (1 - a); });
  const TTable trb = MakeTable([a](double v) { return v * (1 + a / 2); });
  return ApplyTables(trb.data(), tg.data(), trb.data());
}

bool TPxImageProc::HSLvar(Integer Hue, Integer Saturation, Integer Luminance) {
  TPxBitmap* bm = Prepare();
  if (!bm) return false;
  Progress(0);
  const int width = bm->Width();
  const float sk = (100 + Saturation) / 100.0f, dl = Luminance / 100.0f;
  const double dh = Hue / 360.0;
  // By the sum of a pixel's largest and smallest channel (0..510): the new lightness times
  // 255, the room 1 - |2 L' - 1| that lightness leaves for chroma, and the saturation scale
  // over the old room (S = span / room). By the span (0..255): its share of 255, and 255
  // over it.
  std::array<float, 511> new_lightness, new_room, saturation_per_part;
  for (int sum = 0; sum <= 510; ++sum) {
    // The sum over 510 is the old lightness; the offset is added and the result kept within 0..1.
    const float l2 = std::clamp(sum / 510.0f + dl, 0.0f, 1.0f);
    const float room = sum > 255 ? 2 - sum / 255.0f : sum / 255.0f;
    new_lightness[size_t(sum)] = l2 * 255;
    new_room[size_t(sum)] = 1 - std::fabs(2 * l2 - 1);
    // The room is 0 only for black and white, which have no span to scale, so 0 stands in for the
    // division.
    saturation_per_part[size_t(sum)] = room > 0 ? sk / room : 0;
  }
  std::array<float, 256> span_part, per_span;
  for (int span = 0; span <= 255; ++span) {
    span_part[size_t(span)] = span / 255.0f;
    per_span[size_t(span)] = span > 0 ? 255.0f / span : 0;
  }
  ForRows([&](int first, int count) {
    for (int y = first; y < first + count; ++y) {
      Byte* p = bm->GetScanLine(y);
      // Whole turns count as no hue change and take the quicker path, which needs no hue at all.
      if (Hue % 360 == 0) {
        // Without a hue change each channel keeps its place between the pixel's lightest
        // and darkest channel: HSL's round trip reduces to scaling that span, by factors
        // that depend on the span's sum and width alone (tables below). A gray pixel has a
        // width of 0 and comes out at its new lightness.
        for (int x = 0; x < width; ++x, p += 3) {
          const int mx = std::max({p[0], p[1], p[2]}), mn = std::min({p[0], p[1], p[2]});
          const int sum = mx + mn, span = mx - mn;
          // Saturation is capped at 1 before it is turned back into chroma. For channels 50, 100,
          // 150 and Saturation 50, sum 200 and span 100 give 0.392 x 1.9125 = 0.75, and times the
          // room of 0.784 a chroma of 0.588.
          const float chroma = new_room[size_t(sum)] * std::min(1.0f, span_part[size_t(span)] * saturation_per_part[size_t(sum)]);
          // The darkest channel lies half the chroma below the new lightness. In the same example
          // low is 100 - 75 = 25 and k is 1.5, so 50, 100, 150 become 25, 100, 175.
          const float low = new_lightness[size_t(sum)] - chroma * 127.5f;
          const float k = chroma * per_span[size_t(span)];
          for (int c = 0; c < 3; ++c) p[c] = Byte(std::clamp(int(low + float(p[c] - mn) * k + 0.5f), 0, 255));
        }
      } else {
        for (int x = 0; x < width; ++x, p += 3) {
          double h, s, l, r, g, b;
          RgbToHsl(p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, h, s, l);
          h = std::fmod(h + dh, 1.0);
          // fmod keeps the sign of its argument, so a turn backwards past red needs one whole turn
          // added: 0.1 - 0.25 = -0.15 becomes 0.85.
          if (h < 0) h += 1;
          HslToRgb(h, std::clamp(s * sk, 0.0, 1.0), std::clamp(l + dl, 0.0, 1.0), r, g, b);
          p[0] = Clip(b * 255);
          p[1] = Clip(g * 255);
          p[2] = Clip(r * 255);
        }
      }
    }
  });
  Progress(100);
  return true;
}

namespace {

// One row of sharpening: out[i] = mid[i] + round(Intensity edge(i) / Den), halves away from
// zero, edge the Laplacian over the four edge neighbours (Four) or all eight. Left and right
// neighbours of the samples at the row's ends are the samples themselves. In 16 bits the
// inner loop is one the compiler vectorises, the division by a constant included.
template <bool Four>
void SharpenRow(const Byte* up, const Byte* mid, const Byte* down, Byte* out, int bytes, int intensity) {
  // At intensity 10 the four-neighbour form adds the whole edge value and the eight-neighbour form
  // half of it, as its sum runs over twice as many differences.
  constexpr int den = Four ? 10 : 20;
  // Handles the samples at the row's ends in plain int and must round exactly as the 16-bit loop
  // does, or the border columns would differ. Sample 100 among four neighbours of 90 at intensity
  // 5 has edge 40, so 200 / 10 adds 20 and gives 120.
  const auto finish = [&](int i, int edge) {
    const int d = intensity * edge;
    const int q = d >= 0 ? (d + den / 2) / den : -((-d + den / 2) / den);
    out[i] = Byte(std::clamp(mid[i] + q, 0, 255));
  };
  // An index outside the row moves by one pixel, three bytes, which lands on the same channel of
  // the border pixel.
  const auto at = [bytes](const Byte* r, int j) { return int(r[j < 0 ? j + 3 : j >= bytes ? j - 3 : j]); };
  const auto edge_at = [&](int i) {
    if (Four) return 4 * mid[i] - up[i] - down[i] - at(mid, i - 3) - at(mid, i + 3);
    return 8 * mid[i] - at(up, i - 3) - up[i] - at(up, i + 3) - at(mid, i - 3) - at(mid, i + 3) - at(down, i - 3) -
           down[i] - at(down, i + 3);
  };
  // Never below 3, so narrow rows aren't handled twice: with one pixel the first loop does
  // everything, and with two the inner loop is empty and the last loop does the second pixel.
  const int inner_end = std::max(3, bytes - 3);
  for (int i = 0; i < std::min(3, bytes); ++i) finish(i, edge_at(i));
  const int16_t k = int16_t(intensity);
  for (int i = 3; i < inner_end; ++i) {
    int16_t e;
    if (Four) {
      e = int16_t(4 * mid[i] - up[i] - down[i] - mid[i - 3] - mid[i + 3]);
    } else {
      e = int16_t(8 * mid[i] - up[i - 3] - up[i] - up[i + 3] - mid[i - 3] - mid[i + 3] - down[i - 3] - down[i] -
                  down[i + 3]);
    }
    // |k e| <= 10 * 2040 stays inside 16 bits.
    const int16_t d = int16_t(k * e);
    // Division truncates towards zero: adding half the divisor away from zero rounds.
    const int16_t q = int16_t((d + (d >= 0 ? den / 2 : -den / 2)) / den);
    const int16_t v = int16_t(mid[i] + q);
    out[i] = Byte(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  for (int i = std::max(3, inner_end); i < bytes; ++i) finish(i, edge_at(i));
}

}  // namespace

// Neighbourhood 4 uses the four edge neighbours; any other value uses all eight. A negative
// Intensity draws each sample towards its neighbours and so softens the picture.
bool TPxImageProc::Sharpen(Integer Intensity, Integer Neighbourhood) {
  TPxBitmap* bm = Prepare();
  if (!bm) return false;
  Progress(0);
  const int height = bm->Height(), bytes = bm->Width() * 3;
  const bool four = Neighbourhood == 4;
  // SharpenRow's 16-bit arithmetic depends on this limit.
  const int intensity = std::clamp(Intensity, -10, 10);
  // The rows are processed in place, in segments that threads take; a segment's rows see
  // their own originals through a rolling copy, and the rows just beyond it (another
  // segment's, perhaps already written) through copies made before any thread starts.
  const int threads = std::max(1, Threads > 0 ? Threads : PxProcessorThreads());
  const int steps = OnProgress ? 10 : 1;
  // Each progress step gets about one segment per thread, so 4 threads with progress make 40
  // segments. Capping at the height leaves every segment at least one row.
  const int segments = std::max(1, std::min(steps * threads, height));
  std::vector<int> first(size_t(segments) + 1);
  for (int i = 0; i <= segments; ++i) first[size_t(i)] = int(int64_t(height) * i / segments);
  std::vector<Byte> beyond(size_t(segments) * 2 * size_t(bytes));
  const auto above = [&](int seg) { return beyond.data() + size_t(seg) * 2 * size_t(bytes); };
  const auto below = [&](int seg) { return above(seg) + bytes; };
  for (int seg = 0; seg < segments; ++seg) {
    // At the top and bottom of the image the border row stands in for the missing neighbour.
    const int top = std::max(0, first[size_t(seg)] - 1), bottom = std::min(height - 1, first[size_t(seg) + 1]);
    std::memcpy(above(seg), bm->GetScanLine(top), size_t(bytes));
    std::memcpy(below(seg), bm->GetScanLine(bottom), size_t(bytes));
  }
  const auto run_segment = [&](int seg) {
    const int begin = first[size_t(seg)], end = first[size_t(seg) + 1];
    if (begin >= end) return;
    std::vector<Byte> rows(size_t(bytes) * 2);
    Byte* prev = rows.data();
    Byte* cur = prev + bytes;
    std::memcpy(prev, above(seg), size_t(bytes));
    if (begin == 0) std::memcpy(prev, bm->GetScanLine(0), size_t(bytes));
    std::memcpy(cur, bm->GetScanLine(begin), size_t(bytes));
    for (int y = begin; y < end; ++y) {
      // Inside the segment the next row is still unwritten and can be read in place. After the
      // segment's last row the copy made beforehand is used, as another thread may have changed
      // the real one. The image's last row serves as its own lower neighbour.
      const Byte* next = y + 1 < end ? bm->GetScanLine(y + 1) : y + 1 < height ? below(seg) : cur;
      Byte* out = bm->GetScanLine(y);
      if (four) SharpenRow<true>(prev, cur, next, out, bytes, intensity);
      else SharpenRow<false>(prev, cur, next, out, bytes, intensity);
      // The original of the row just written becomes the upper neighbour, and the next row is
      // copied before the following turn overwrites it.
      std::swap(prev, cur);
      if (y + 1 < end) std::memcpy(cur, next, size_t(bytes));
    }
  };
  // Rounded up so that the steps cover all segments; 25 segments in 10 steps make 3 per step and
  // finish after 9.
  const int per_step = (segments + steps - 1) / steps;
  for (int step = 0; step * per_step < segments; ++step) {
    const int from = step * per_step, count = std::min(per_step, segments - from);
    PxForRowBands(count, Threads, [&](int f, int n) {
      for (int seg = from + f; seg < from + f + n; ++seg) run_segment(seg);
    }, 1);
    if (steps > 1 && (step + 1) * per_step < segments) Progress((step + 1) * 100 / steps);
  }
  Progress(100);
  return true;
}

// --- One-shot effects ------------------------------------------------------------------------

bool TPxImageProc::AutoImageEnhance1(Integer SubsampledSize, Integer Slope, Integer Cut, Integer Neighbour) {
  TPxBitmap* bm = Prepare();
  if (!bm) return false;
  Progress(0);
  const int width = bm->Width(), height = bm->Height();
  const int longer = std::max(width, height);
  const int points = std::max(1, SubsampledSize);
  // SubsampledSize is the number of sample points along the longer side: 100 on a 4000 x 3000
  // picture gives a grid of 100 x 75. At least one point is kept each way, even for a very thin
  // image.
  const int nx = std::clamp(int(Round(double(points) * width / longer)), 1, width);
  const int ny = std::clamp(int(Round(double(points) * height / longer)), 1, height);
  const int n = std::max(0, Neighbour);
  const TGrayCoefs coefs = GrayCoefs();
  std::array<int, 256> histogram{};
  for (int j = 0; j < ny; ++j) {
    const int cy = int((j + 0.5) * height / ny);
    for (int i = 0; i < nx; ++i) {
      const int cx = int((i + 0.5) * width / nx);
      double sum = 0;
      int count = 0;
      // Each point is the mean gray of a square reaching n pixels to every side, cropped at the
      // border. The centre lies inside the image, so count is at least 1.
      for (int y = std::max(0, cy - n); y <= std::min(height - 1, cy + n); ++y) {
        const Byte* p = bm->GetScanLine(y);
        for (int x = std::max(0, cx - n); x <= std::min(width - 1, cx + n); ++x, ++count) sum += GrayOf(p + 3 * x, coefs);
      }
      ++histogram[size_t(std::clamp(int(Round(sum / count)), 0, 255))];
    }
  }
  const int total = nx * ny;
  // Cut is in thousandths of the sample points: 5 with 7500 points lets up to 37 be ignored at
  // each end.
  const int cut = int(int64_t(total) * std::max(0, Cut) / 1000);
  int lo = 0, hi = 255;
  // Moves inwards while the points passed so far fit within cut. With cut 37 and counts 20, 10, 30
  // at levels 0, 1, 2, the sums 20 and 30 fit, 60 does not, and lo stays at 2.
  for (int seen = 0; lo < 255 && (seen += histogram[size_t(lo)]) <= cut;) ++lo;
  for (int seen = 0; hi > 0 && (seen += histogram[size_t(hi)]) <= cut;) --hi;
  // A large Cut can carry the two ends past each other.
  if (hi < lo) std::swap(lo, hi);
  Progress(20);
  const double span = hi - lo;
  // Slope is the greatest gain in tenths. For levels 20..120 and Slope 20 the gain is the smaller
  // of 2.55 and 2; it is never below 1, so contrast isn't reduced.
  const double gain = span > 0 ? std::max(1.0, std::min(255.0 / span, Slope / 10.0)) : 1.0;
  // The stretched span stays as near its old middle as 0..255 allows: a full stretch fills
  // the range, a flat image keeps its level.
  const double half = span * gain / 2;
  // In that example half is 100, so the middle moves from 70 to 100 and levels 20 and 120 go to 0
  // and 200.
  const double centre = std::clamp((lo + hi) / 2.0, half, 255 - half);
  const TTable t = MakeTable([&](double v) { return centre + (v - (lo + hi) / 2.0) * gain; });
  auto report = OnProgress;
  // Maps the pass's own 0..100 onto the remaining 20..100, so 50 is reported as 60; the caller's
  // handler is put back afterwards.
  if (report) OnProgress = [&](void* s, Integer per) { report(s, 20 + per * 80 / 100); };
  const bool done = ApplyTables(t.data(), t.data(), t.data());
  OnProgress = report;
  return done;
}

// Scales each channel so that its mean meets the average of the three means. Means of 80, 100 and
// 120 aim at 100, with factors 1.25, 1 and 0.83. Prepare has written any pending tables first, so
// the means describe the current pixels.
bool TPxImageProc::WhiteBalance_GrayWorld() {
  TPxBitmap* bm = Prepare();
  if (!bm) return false;
  const int width = bm->Width(), height = bm->Height();
  std::array<double, 3> sums{};
  for (int y = 0; y < height; ++y) {
    const Byte* p = bm->GetScanLine(y);
    std::array<int64_t, 3> row{};
    for (int x = 0; x < width; ++x, p += 3) {
      row[0] += p[0];
      row[1] += p[1];
      row[2] += p[2];
    }
    for (int c = 0; c < 3; ++c) sums[size_t(c)] += double(row[size_t(c)]);
  }
  const double pixels = double(width) * height;
  const double mb = sums[0] / pixels, mg = sums[1] / pixels, mr = sums[2] / pixels;
  const double gray = (mb + mg + mr) / 3;
  const auto scale = [gray](double mean) {
    // A mean of 0 says the whole channel is 0; no factor could lift it, so it stays as it is.
    return mean > 0 ? MakeTable([f = gray / mean](double v) { return v * f; }) : Identity();
  };
  const TTable tb = scale(mb), tg = scale(mg), tr = scale(mr);
  return ApplyTables(tb.data(), tg.data(), tr.data());
}

bool TPxImageProc::ConvertToGray() {
  TPxBitmap* bm = Prepare();
  if (!bm) return false;
  Progress(0);
  const int width = bm->Width();
  const TGrayCoefs c = GrayCoefs();
  ForRows([&](int first, int count) {
    for (int y = first; y < first + count; ++y) {
      Byte* p = bm->GetScanLine(y);
      // The weighted sum is worked out before any of the three bytes is overwritten. The
      // coefficients are settings and may add up to more than 100, hence the clipping. With the
      // defaults, red 200, green 100, blue 50 give 11700 / 100 = 117.
      for (int x = 0; x < width; ++x, p += 3) p[0] = p[1] = p[2] = ClipInt((p[2] * c.r + p[1] * c.g + p[0] * c.b) / 100);
    }
  });
  Progress(100);
  return true;
}

bool TPxImageProc::Colorize(Integer Hue, Integer Saturation, Double Luminosity) {
  TPxBitmap* bm = Prepare();
  if (!bm) return false;
  Progress(0);
  // The result depends on the gray level alone: one colour per level.
  std::array<std::array<Byte, 3>, 256> colours;
  // The added turn brings a moderately negative hue into range: -90 becomes 0.75.
  const double h = std::fmod(Hue / 360.0 + 1.0, 1.0), s = std::clamp(Saturation / 100.0, 0.0, 1.0);
  for (int v = 0; v < 256; ++v) {
    double r, g, b;
    // The gray level scaled by Luminosity serves as the lightness, so black stays black, and at
    // Luminosity 1 white stays white.
    HslToRgb(h, s, std::clamp(Luminosity * v / 255, 0.0, 1.0), r, g, b);
    colours[size_t(v)] = {Clip(b * 255), Clip(g * 255), Clip(r * 255)};
  }
  const int width = bm->Width();
  const TGrayCoefs c = GrayCoefs();
  ForRows([&](int first, int count) {
    for (int y = first; y < first + count; ++y) {
      Byte* p = bm->GetScanLine(y);
      for (int x = 0; x < width; ++x, p += 3) {
        const auto& colour = colours[size_t(ClipInt((p[2] * c.r + p[1] * c.g + p[0] * c.b) / 100))];
        p[0] = colour[0];
        p[1] = colour[1];
        p[2] = colour[2];
      }
    }
  });
  Progress(100);
  return true;
}

// --- Turns -----------------------------------------------------------------------------------

bool TPxImageProc::Rotate(Double Angle, bool, TPxRotateAntialias, TColor) {
  if (!fBitmap || fBitmap->IsEmpty()) return false;
  FlushTables();
  const double turns = Angle / 90;
  if (turns != std::floor(turns)) return false;
  // Orientation codes: 8 turns counter-clockwise, 6 clockwise, 3 half a turn.
  switch (((int64_t(turns) % 4) + 4) % 4) {
    case 0: return true;
    case 1: return PxApplyExifOrientation(*fBitmap, 8);
    case 2: return PxApplyExifOrientation(*fBitmap, 3);
    // Negative angles are brought into 0..3 by the second remainder: -90 is -1 turn, which becomes
    // 3 and ends here as one clockwise turn, the same as 270.
    default: return PxApplyExifOrientation(*fBitmap, 6);
  }
}
