#include "platform/pximage/render.h"

#include <algorithm>
#include <cmath>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/black_white.h"
#include "platform/pximage/pixel_convert.h"
#include "platform/pximage/render_blend.h"
#include "platform/pximage/resample.h"

namespace {

// What to compute and where it lands in Dest.
struct TRenderPlan {
  TResampleWindow window;
  int dest_x = 0, dest_y = 0;
  TResampleFilter filter = rfNone;
};

// One axis: clips the source span to [0, src_len), moves the destination span along in
// proportion, then clips that to [0, dst_len). Answers false when nothing is left.
bool PlanAxis(Int64 s, Int64 ds, int src_len, Int64 d, Int64 dd, int dst_len, int& src_pos,
              int& src_count, Int64& scaled, Int64& win_pos, int& win_count, int& dest_pos) {
  if (ds <= 0 || dd <= 0) return false;
  const Int64 s0 = std::max<Int64>(s, 0), s1 = std::min<Int64>(s + ds, src_len);
  if (s1 <= s0) return false;
  const Int64 d0 = d + (s0 - s) * dd / ds, d1 = d + (s1 - s) * dd / ds;
  if (d1 <= d0) return false;
  const Int64 v0 = std::max<Int64>(d0, 0), v1 = std::min<Int64>(d1, dst_len);
  if (v1 <= v0) return false;
  src_pos = int(s0);
  src_count = int(s1 - s0);
  scaled = d1 - d0;
  win_pos = v0 - d0;
  win_count = int(v1 - v0);
  dest_pos = int(v0);
  return true;
}

bool Plan(const TPxBitmap& source, const TPxBitmap& dest, int x_dst, int y_dst, int dx_dst, int dy_dst,
          int x_src, int y_src, int dx_src, int dy_src, TResampleFilter filter, TRenderPlan& plan) {
  if (source.IsEmpty() || dest.IsEmpty()) return false;
  TResampleWindow& w = plan.window;
  if (!PlanAxis(x_src, dx_src, source.Width(), x_dst, dx_dst, dest.Width(), w.src_x, w.src_w, w.scaled_w,
                w.win_x, w.win_w, plan.dest_x) ||
      !PlanAxis(y_src, dy_src, source.Height(), y_dst, dy_dst, dest.Height(), w.src_y, w.src_h, w.scaled_h,
                w.win_y, w.win_h, plan.dest_y))
    return false;
  plan.filter = w.scaled_w == w.src_w && w.scaled_h == w.src_h ? rfNone : filter;
  return true;
}

// Formats whose rows are blended as they are; the others are blended as px24RGB.
TPxPixelFormat BlendFormat(TPxPixelFormat pf) {
  switch (pf) {
    case px8g: case px16g: case px24RGB: case px32RGB: case pxCMYK: case px48RGB: case px32f: return pf;
    default: return px24RGB;
  }
}

bool ToFormat(TPxBitmap& bmp, TPxPixelFormat pf) {
  if (bmp.PixelFormat() == pf) return true;
  TPxBitmap converted;
  if (!PxConvertBitmap(bmp, converted, pf)) return false;
  bmp = std::move(converted);
  return true;
}

// Writes colour pixels into a palette image as the nearest entries of its own palette (a
// conversion would build a new palette that the rest of the image does not use).
void WriteIntoPalette(const TPxBitmap& rgb, TPxBitmap& dest, int x, int y) {
  for (int r = 0; r < rgb.Height(); ++r) {
    const TRGB* in = reinterpret_cast<const TRGB*>(rgb.GetScanLine(r));
    Byte* out = dest.GetScanLine(y + r) + x;
    for (int c = 0; c < rgb.Width(); ++c)
      PxPixelOfColor(RGBToColor(in[c].r, in[c].g, in[c].b), px8p, dest.Palette().data(), dest.PaletteUsed(),
                     out + c);
  }
}

// Puts `pixels` (in BlendFormat of Dest, or Dest's own format) into Dest at (x, y),
// converting to Dest's format. The alpha channel goes with it when `pixels` has one.
void WriteBack(TPxBitmap& pixels, TPxBitmap& dest, int x, int y) {
  if (dest.PixelFormat() == px8p) {
    WriteIntoPalette(pixels, dest, x, y);
    if (const TPxBitmap* a = pixels.AlphaChannelIfAny())
      a->CopyRectTo(dest.AlphaChannel(), 0, 0, x, y, a->Width(), a->Height());
    else if (dest.HasAlphaChannel())
      dest.AlphaChannel().FillRect(x, y, x + pixels.Width() - 1, y + pixels.Height() - 1, clWhite);
    return;
  }
  if (ToFormat(pixels, dest.PixelFormat())) pixels.CopyRectTo(dest, 0, 0, x, y, pixels.Width(), pixels.Height());
}

}  // namespace

void RenderToTPxBitmap(const TPxBitmap& source, TPxBitmap& dest, int x_dst, int y_dst, int dx_dst,
                       int dy_dst, int x_src, int y_src, int dx_src, int dy_src,
                       TResampleFilter filter) {
  TRenderPlan plan;
  if (!Plan(source, dest, x_dst, y_dst, dx_dst, dy_dst, x_src, y_src, dx_src, dy_src, filter, plan)) return;
  TPxBitmap piece;
  if (!ResampleBitmapWindow(source, plan.window, plan.filter, piece)) return;
  PxShowBlackWhite(source, piece, dest.PixelFormat());
  if (dest.PixelFormat() == px8p && !ToFormat(piece, px24RGB)) return;
  WriteBack(piece, dest, plan.dest_x, plan.dest_y);
}

void RenderToTPxBitmapEx(const TPxBitmap& source, TPxBitmap& dest, int x_dst, int y_dst, int dx_dst,
                         int dy_dst, int x_src, int y_src, int dx_src, int dy_src, int transparency,
                         TResampleFilter filter, TPxRenderOperation render_operation, double opacity) {
  const double coverage = std::clamp(transparency, 0, 255) / 255.0 * std::clamp(opacity, 0.0, 1.0);
  const uint32_t global = uint32_t(std::lround(coverage * 65536.0));
  if (global == 0) return;
  TRenderPlan plan;
  if (!Plan(source, dest, x_dst, y_dst, dx_dst, dy_dst, x_src, y_src, dx_src, dy_src, filter, plan)) return;
  TPxBitmap front;
  if (!ResampleBitmapWindow(source, plan.window, plan.filter, front)) return;
  PxShowBlackWhite(source, front, dest.PixelFormat());
  const TPxPixelFormat pf = BlendFormat(dest.PixelFormat());
  if (!ToFormat(front, pf)) return;
  const TPxBitmap* front_alpha = front.AlphaChannelIfAny();
  const int w = front.Width(), h = front.Height();

  // The destination rows to blend into: Dest itself, or a colour copy of the region.
  TPxBitmap region;
  const bool direct = pf == dest.PixelFormat();
  if (!direct) {
    if (!region.Allocate(w, h, dest.PixelFormat())) return;
    if (dest.PixelFormat() == px8p)
      for (int i = 0; i < 256; ++i) region.SetPalette(i, dest.GetPalette(i));
    region.SetPaletteUsed(dest.PaletteUsed());
    // The region carries Dest's alpha along, so that writing it back leaves the alpha alone.
    dest.CopyRectTo(region, plan.dest_x, plan.dest_y, 0, 0, w, h);
    if (!ToFormat(region, pf)) return;
  }
  const int bytes_per_pixel = PixelFormatBitCount(pf) / 8;
  for (int r = 0; r < h; ++r) {
    Byte* back = direct ? dest.GetScanLine(plan.dest_y + r) + size_t(plan.dest_x) * bytes_per_pixel
                        : region.GetScanLine(r);
    PxBlendRow(pf, render_operation, front.GetScanLine(r), front_alpha ? front_alpha->GetScanLine(r) : nullptr,
               back, w, global, plan.dest_y + r);
  }
  if (!direct) WriteBack(region, dest, plan.dest_x, plan.dest_y);
  if (dest.HasAlphaChannel()) {
    TPxBitmap& dest_alpha = dest.AlphaChannel();
    for (int r = 0; r < h; ++r)
      PxBlendAlphaRow(front_alpha ? front_alpha->GetScanLine(r) : nullptr,
                      dest_alpha.GetScanLine(plan.dest_y + r) + plan.dest_x, w, global);
  }
}
