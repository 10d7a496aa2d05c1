/*
 * Scales a rectangle of a bitmap and computes just a window of the scaled image, using several
 * threads when the window is large. ResampleBitmapWindow checks the request, then runs
 * ResamplePlane once for the pixels and once for the alpha channel, if there is one. ResamplePlane
 * picks a working format the sample loops can handle, lets PrepareSource point at the source or at
 * a converted copy, and splits the output rows among threads that each call RunMethod. Colours are
 * premultiplied around weighted filtering when the alpha calls for it. On failure the answer is
 * false, and out may already have been changed.
 */
#include "platform/pximage/resample.h"

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/resample_core.h"
#include "platform/pximage/resample_premultiply.h"

namespace {

// How the sample loops read a pixel: the number type of a sample and how many of them stand side
// by side.
struct TSampleLayout {
  TSampleType type;
  int channels;
};

// How a format's rows are resampled with a weighted or projection filter. px8p and px1g are
// converted first (ResampledPixelFormat); pxCIELab's signed a and b are shifted to unsigned.
TSampleLayout LayoutOf(TPxPixelFormat pf) {
  switch (pf) {
    case px8g: return {TSampleType::U8, 1};
    case px16g: return {TSampleType::U16, 1};
    case px32f: return {TSampleType::F32, 1};
    case px48RGB: return {TSampleType::U16, 3};
    case pxCMYK:
    case px32RGB: return {TSampleType::U8, 4};
    default: return {TSampleType::U8, 3};  // px24RGB, pxCIELab
  }
}

// a and b of pxCIELab are signed: flipping their top bit maps -128..127 onto 0..255 in order.
void FlipLabSigns(TPxBitmap& lab) {
  // Unsigned filtering of the raw bytes would go wrong around zero: -1 and 1 are stored as 255 and
  // 1 and average to 128, which reads as -128. Flipped they are 127 and 129 and average to 128,
  // which flips back to 0. The flip is its own inverse, so the same call serves before and after.
  for (int y = 0; y < lab.Height(); ++y) {
    Byte* p = lab.GetScanLine(y);
    for (int x = 0; x < lab.Width(); ++x, p += 3) {
      p[1] ^= 0x80;
      p[2] ^= 0x80;
    }
  }
}

// Runs fn(first_row, row_count) over [0, rows), split among threads.
template <class Fn>
void ForRowChunks(int rows, Int64 work, int threads, Fn fn) {
  if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
  // Below this many output samples a thread costs more than it saves.
  constexpr Int64 kMinWorkPerThread = 64 * 1024;
  // There is no more than one thread per row, and small jobs stay on the calling thread: 1000 x
  // 500 samples allow at most 7 threads.
  threads = int(std::min<Int64>({Int64(threads), Int64(rows), std::max<Int64>(1, work / kMinWorkPerThread)}));
  if (threads <= 1) {
    fn(0, rows);
    return;
  }
  std::vector<std::thread> pool;
  // Rounded up so that the chunks cover every row: 10 rows on 4 threads make chunks of 3, 3, 3 and
  // 1.
  const int chunk = (rows + threads - 1) / threads;
  // The pool starts at the second chunk, as the calling thread does the first itself.
  for (int first = chunk; first < rows; first += chunk)
    pool.emplace_back(fn, first, std::min(chunk, rows - first));
  fn(0, std::min(chunk, rows));
  // The caller's lambda refers to its local variables, so no thread may still run when this
  // returns.
  for (auto& t : pool) t.join();
}

bool ValidWindow(const TPxBitmap& source, const TResampleWindow& w) {
  // The source rectangle must lie within the bitmap and the window within the scaled image; the
  // sample loops get raw pointers and rely on this. The sums are widened to Int64 so that large
  // values cannot wrap and pass.
  return w.src_w > 0 && w.src_h > 0 && w.src_x >= 0 && w.src_y >= 0 &&
         Int64(w.src_x) + w.src_w <= source.Width() && Int64(w.src_y) + w.src_h <= source.Height() &&
         w.scaled_w > 0 && w.scaled_h > 0 && w.win_w > 0 && w.win_h > 0 && w.win_x >= 0 &&
         w.win_y >= 0 && w.win_x + w.win_w <= w.scaled_w && w.win_y + w.win_h <= w.scaled_h;
}

// The source rectangle as the sample loops see it: the rectangle itself for formats that
// are resampled as they are, else a converted copy of it held in `holder`. Answers false
// when the copy cannot be allocated.
bool PrepareSource(const TPxBitmap& source, const TResampleWindow& w, TPxPixelFormat work_format,
                   TPxBitmap& holder, TResampleSource& src) {
  const bool whole = w.src_x == 0 && w.src_y == 0 && w.src_w == source.Width() && w.src_h == source.Height();
  // With fewer than 8 bits per pixel a rectangle may begin inside a byte, which src.bits cannot
  // express.
  const bool byte_aligned = source.BitCount() >= 8;
  const TPxBitmap* from = &source;
  int x = w.src_x, y = w.src_y;
  // pxCIELab is copied even when no conversion is needed, because its signs are flipped in place
  // and the source is const.
  if (work_format != source.PixelFormat() || work_format == pxCIELab || (!whole && !byte_aligned)) {
    if (!holder.Allocate(w.src_w, w.src_h, source.PixelFormat())) return false;
    // The copied pixels are only palette indices, so the palette must be in place before the
    // conversion turns them into colours.
    if (source.PixelFormat() == px8p) {
      for (int i = 0; i < 256; ++i) holder.SetPalette(i, source.GetPalette(i));
      holder.SetPaletteUsed(source.PaletteUsed());
    }
    source.CopyRectTo(holder, w.src_x, w.src_y, 0, 0, w.src_w, w.src_h);
    holder.RemoveAlphaChannel();  // resampled on its own
    if (work_format != source.PixelFormat()) {
      holder.SetPixelFormat(work_format);
      // The format is read back to find out whether the conversion took place.
      if (holder.PixelFormat() != work_format) return false;
    }
    if (work_format == pxCIELab) FlipLabSigns(holder);
    from = &holder;
    x = y = 0;
  }
  // The step is measured between two row pointers, so it includes padding and is right for either
  // row direction. A single row has no second one to measure, and its length serves instead.
  src.stride = from->Height() > 1 ? from->GetScanLine(1) - from->GetScanLine(0) : from->RowLen();
  // For px1g the byte count per pixel is 0, which is harmless since x is 0 whenever such rows
  // reach this line. The pointer leads into source or holder, so holder must live as long as src
  // is used.
  src.bits = from->GetScanLine(y) + size_t(x) * (from->BitCount() / 8);
  src.width = w.src_w;
  src.height = w.src_h;
  return true;
}

void RunMethod(TResampleMethod method, TResampleFilter filter, TPxPixelFormat pf,
               const TResampleSource& src, const TResampleTarget& dst) {
  const TSampleLayout layout = LayoutOf(pf);
  switch (method) {
    case TResampleMethod::Nearest:
      // px1g packs several pixels into a byte, so it cannot be copied by whole bytes like the
      // other formats.
      if (pf == px1g)
        ResampleNearestBits(src, dst);
      else
        ResampleNearestBytes(src, PixelFormatBitCount(pf) / 8, dst);
      break;
    case TResampleMethod::Weighted:
      ResampleWeighted(src, layout.type, layout.channels, dst, ResampleKernelOf(filter));
      break;
    case TResampleMethod::MinOfArea:
    case TResampleMethod::MaxOfArea:
      // The last argument chooses the minimum; false gives the maximum.
      ResampleProjected(src, layout.type, layout.channels, dst, method == TResampleMethod::MinOfArea);
      break;
  }
}

// Resamples one plane (the pixels or the alpha channel) into out, allocated here.
bool ResamplePlane(const TPxBitmap& source, const TResampleWindow& w, TResampleFilter filter,
                   TPxBitmap& out, int threads) {
  const TResampleMethod method = ResampleMethodOf(filter);
  const TPxPixelFormat result = ResampledPixelFormat(source.PixelFormat(), filter);
  // Projection of px1g works on gray and turns back to px1g at the end (its values stay
  // black and white, so the way back is exact).
  const TPxPixelFormat work = result == px1g && method != TResampleMethod::Nearest ? px8g : result;
  // Allocated in the working format; the conversion to the result format comes after the last row
  // is done.
  if (!out.Allocate(w.win_w, w.win_h, work)) return false;
  // Nearest copies indices unchanged, so they keep their meaning only with the source's palette.
  if (work == px8p) {
    for (int i = 0; i < 256; ++i) out.SetPalette(i, source.GetPalette(i));
    out.SetPaletteUsed(source.PaletteUsed());
  }
  TPxBitmap holder;
  TResampleSource src;
  if (!PrepareSource(source, w, work, holder, src)) return false;
  const ptrdiff_t out_stride = w.win_h > 1 ? out.GetScanLine(1) - out.GetScanLine(0) : out.RowLen();
  const Int64 work_amount = Int64(w.win_w) * w.win_h;
  // All threads read the same src and write separate rows of out, so they need no lock.
  ForRowChunks(w.win_h, work_amount, threads, [&](int first, int rows) {
    TResampleTarget dst;
    dst.bits = out.GetScanLine(first);
    dst.stride = out_stride;
    dst.width = w.scaled_w;
    dst.height = w.scaled_h;
    dst.x0 = w.win_x;
    // Each chunk keeps its true position in the scaled image, so the split does not shift the
    // sampling: with win_y = 100, the chunk starting at row 3 has y0 = 103.
    dst.y0 = w.win_y + first;
    dst.cols = w.win_w;
    dst.rows = rows;
    RunMethod(method, filter, work, src, dst);
  });
  if (work == pxCIELab) FlipLabSigns(out);
  if (work != result) out.SetPixelFormat(result);
  return true;
}

}  // namespace

TPxPixelFormat ResampledPixelFormat(TPxPixelFormat source, TResampleFilter filter) {
  const TResampleMethod method = ResampleMethodOf(filter);
  if (method == TResampleMethod::Nearest) return source;
  // Averages or extremes of palette indices would be arbitrary colours, so the entries are looked
  // up first.
  if (source == px8p) return px24RGB;
  // Averaging black and white yields grays that one bit cannot hold, while a minimum or maximum is
  // still black or white.
  if (source == px1g) return method == TResampleMethod::Weighted ? px8g : px1g;
  return source;
}

bool ResampleBitmapWindow(const TPxBitmap& source, const TResampleWindow& window,
                          TResampleFilter filter, TPxBitmap& out, int threads) {
  if (source.IsEmpty() || source.PixelFormat() == pxnull || !ValidWindow(source, window)) return false;
  // Allocating out would destroy the pixels still to be read, so the result is built aside and
  // moved in. A failure in this case leaves the bitmap as it was.
  if (&out == &source) {
    TPxBitmap result;
    if (!ResampleBitmapWindow(source, window, filter, result, threads)) return false;
    out = std::move(result);
    return true;
  }
  // Otherwise an old alpha channel would stay in out when the source has none.
  out.RemoveAlphaChannel();
  const TPxBitmap* alpha = source.AlphaChannelIfAny();
  const TResampleWindow& w = window;
  // Weighted filters mix neighbours, so the hidden colour of transparent pixels would bleed into
  // the edges. An opaque 200 beside a transparent 0 would average to 100; premultiplied it is 100
  // at half alpha, which divides back to 200. The other methods do not average, so they skip this.
  if (alpha && ResampleMethodOf(filter) == TResampleMethod::Weighted &&
      PxCanPremultiply(source.PixelFormat()) && PxHasTransparency(*alpha, w.src_x, w.src_y, w.src_w, w.src_h)) {
    TPxBitmap premultiplied;
    if (!PxPremultipliedCopy(source, *alpha, w.src_x, w.src_y, w.src_w, w.src_h, premultiplied)) return false;
    TResampleWindow local = w;
    // The premultiplied copy holds just the source rectangle, so its origin is 0, 0; the alpha
    // plane is still read at w's own offsets.
    local.src_x = local.src_y = 0;
    if (!ResamplePlane(premultiplied, local, filter, out, threads) ||
        !ResamplePlane(*alpha, w, filter, out.AlphaChannel(), threads))
      return false;
    // Has to wait for both planes, since the colours are divided by the resampled alpha, not the
    // source's.
    PxUnpremultiply(out, out.AlphaChannel());
  } else {
    if (!ResamplePlane(source, window, filter, out, threads)) return false;
    if (alpha && !ResamplePlane(*alpha, window, filter, out.AlphaChannel(), threads)) return false;
  }
  if (alpha) out.AlphaChannel().SyncFull();
  return true;
}

bool ResampleBitmap(const TPxBitmap& source, TPxBitmap& dest, int new_width, int new_height,
                    TResampleFilter filter, int threads) {
  if (new_width < 1 || new_height < 1) return false;
  TResampleWindow w;
  w.src_w = source.Width();
  w.src_h = source.Height();
  // The window is the whole scaled image, so every output pixel is computed. An empty source is
  // turned away by ResampleBitmapWindow.
  w.scaled_w = w.win_w = new_width;
  w.scaled_h = w.win_h = new_height;
  return ResampleBitmapWindow(source, w, filter, dest, threads);
}
