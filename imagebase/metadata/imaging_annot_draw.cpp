// Drawing the marks onto a page: each mark's shape becomes a coverage map over the part of
// the page it touches, and its colour is blended through that map once, so that the
// segments of a polyline overlap without darkening their joints.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "imagebase/metadata/imaging_annot.h"
#include "imagebase/metadata/imaging_annot_text.h"
#include "platform/pximage/resample.h"

namespace {

// Atomic, so a painter can be installed while another thread draws. DrawText loads it once and
// uses that copy for both the null test and the call.
std::atomic<TPxAnnotTextPainter> g_text_painter{nullptr};

// Marks drawn as highlights let the page show through at half strength.
constexpr int kHighlightOpacity = 127;

// Bounds may be stored with their edges swapped: Left 50, Right 10 becomes 10..50. Every drawing
// routine below relies on Left <= Right and Top <= Bottom, and line points are offset from this
// ordered corner.
TRect Normalised(const TRect& r) {
  return TRect{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
               std::max(r.Top, r.Bottom)};
}

// Keeps blue, green and red and drops the fourth byte, which plays no part in the blending.
TRGB AttribColour(const TRGBA& c) { return TRGB{c.b, c.g, c.r}; }

// Coverage (0..255) of the page pixels in [x0, x1) x [y0, y1), clipped to the page.
class TCoverage {
 public:
  // Both ends are clamped, so a mark wholly off the page yields an empty map: -50..-10 becomes
  // 0..0. On a page 100 wide, 90..120 leaves x0_ = 90 and w_ = 10. The corners are 64-bit because
  // callers add padding to 32-bit coordinates, which could overflow.
  TCoverage(const TPxBitmap& page, Int64 x0, Int64 y0, Int64 x1, Int64 y1) {
    x0_ = int(std::clamp<Int64>(x0, 0, page.Width()));
    y0_ = int(std::clamp<Int64>(y0, 0, page.Height()));
    const int x1c = int(std::clamp<Int64>(x1, 0, page.Width()));
    const int y1c = int(std::clamp<Int64>(y1, 0, page.Height()));
    w_ = std::max(x1c - x0_, 0);
    h_ = std::max(y1c - y0_, 0);
    cells_.assign(size_t(w_) * size_t(h_), 0);
  }
  bool Empty() const { return w_ == 0 || h_ == 0; }
  // Takes page coordinates and does not check them: x must lie in [X0, X1) and y in [Y0, Y1).
  // Keeping the larger value, not the sum, is what lets strokes overlap without growing denser.
  void Max(int x, int y, Byte v) {
    Byte& c = cells_[size_t(y - y0_) * size_t(w_) + size_t(x - x0_)];
    c = std::max(c, v);
  }
  int X0() const { return x0_; }
  int Y0() const { return y0_; }
  int X1() const { return x0_ + w_; }
  int Y1() const { return y0_ + h_; }

  // Needs a page that is already 24-bit RGB, since each scan line is read as an array of TRGB.
  void Blend(TPxBitmap& page, TRGB colour, int opacity) const {
    for (int y = 0; y < h_; ++y) {
      TRGB* row = reinterpret_cast<TRGB*>(page.GetScanLine(y0_ + y)) + x0_;
      const Byte* cov = cells_.data() + size_t(y) * size_t(w_);
      for (int x = 0; x < w_; ++x) {
        // Full coverage at highlight strength gives 255 * 127 / 255 = 127, so a page value of 200
        // under a colour value of 0 becomes 200 * 128 / 255 = 100. At a = 255 the colour replaces
        // the page exactly.
        const int a = cov[x] * opacity / 255;
        if (a == 0) continue;
        row[x].b = Byte((row[x].b * (255 - a) + colour.b * a) / 255);
        row[x].g = Byte((row[x].g * (255 - a) + colour.g * a) / 255);
        row[x].r = Byte((row[x].r * (255 - a) + colour.r * a) / 255);
      }
    }
  }

 private:
  int x0_ = 0, y0_ = 0, w_ = 0, h_ = 0;
  std::vector<Byte> cells_;
};

// A segment of the given width with round ends; antialiased edges fade over one pixel.
void CoverSegment(TCoverage& cov, double ax, double ay, double bx, double by, double width, bool antialias) {
  // A width below 1 is drawn as 1; a thinner pen could pass between pixel centres and leave gaps.
  const double half = std::max(width, 1.0) / 2;
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  // Clamped while still a double: a mark far off the page must not overflow an int.
  auto within = [](double v, int lo, int hi) { return int(std::clamp(v, double(lo), double(hi))); };
  // The box around the segment is widened by half the pen plus one pixel for the soft edge, then
  // held inside the map, which is what makes the unchecked Max calls below valid.
  const int x0 = within(std::floor(std::min(ax, bx) - half - 1), cov.X0(), cov.X1());
  const int x1 = within(std::ceil(std::max(ax, bx) + half + 1), cov.X0(), cov.X1());
  const int y0 = within(std::floor(std::min(ay, by) - half - 1), cov.Y0(), cov.Y1());
  const int y1 = within(std::ceil(std::max(ay, by) + half + 1), cov.Y0(), cov.Y1());
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // Distance is measured from the pixel's centre to the nearest point of the segment. Clamping
      // t to 0..1 makes that point an end when the pixel lies beyond it, which rounds the ends. A
      // segment of zero length keeps t at 0 and becomes a disc.
      const double px = x + 0.5, py = y + 0.5;
      const double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
      const double d = std::hypot(px - (ax + t * dx), py - (ay + t * dy));
      if (antialias) {
        // For a pen of width 3 half is 1.5: a centre at distance 1 is fully covered, at 1.5 it
        // gets 0.5, stored as 128, and at 2 nothing.
        const double c = std::clamp(half + 0.5 - d, 0.0, 1.0);
        if (c > 0) cov.Max(x, y, Byte(std::lround(c * 255)));
      } else if (d <= half) {
        cov.Max(x, y, 255);
      }
    }
  }
}

// Fills the whole map, so the map must have been built from exactly the rectangle wanted, as
// FillBounds does.
void CoverRect(TCoverage& cov) {
  for (int y = cov.Y0(); y < cov.Y1(); ++y)
    for (int x = cov.X0(); x < cov.X1(); ++x) cov.Max(x, y, 255);
}

void DrawPolyline(TPxBitmap& page, const TPxImagingObject& o, const TRect& b, bool antialias) {
  if (o.points.empty()) return;
  const double width = std::max<double>(o.attrib.uLineSize, 1);
  // The map is sized from the points and not from the bounds, because a line may run outside its
  // bounds; only their top-left corner matters here, as the points' origin.
  Int64 x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (const TPxAnnotPoint& p : o.points) {
    x0 = std::min<Int64>(x0, Int64(b.Left) + p.x), x1 = std::max<Int64>(x1, Int64(b.Left) + p.x);
    y0 = std::min<Int64>(y0, Int64(b.Top) + p.y), y1 = std::max<Int64>(y1, Int64(b.Top) + p.y);
  }
  // More than the half width plus one that CoverSegment reaches, so the stroke is cut only by the
  // page's edge.
  const Int64 pad = Int64(width) + 2;
  TCoverage cov(page, x0 - pad, y0 - pad, x1 + pad, y1 + pad);
  if (cov.Empty()) return;
  // A straight line joins its first two points; a freehand line all of them.
  const size_t count = o.attrib.uType == annStraightLine ? std::min<size_t>(o.points.size(), 2) : o.points.size();
  // The i == 0 test lets a lone point through once; otherwise count points give count - 1
  // segments, so three points run i = 0 and 1.
  for (size_t i = 0; i == 0 || i + 1 < count; ++i) {
    const TPxAnnotPoint& a = o.points[i];
    const TPxAnnotPoint& c = i + 1 < count ? o.points[i + 1] : a;  // a single point is a dot
    CoverSegment(cov, double(b.Left) + a.x, double(b.Top) + a.y, double(b.Left) + c.x, double(b.Top) + c.y, width,
                 antialias);
  }
  cov.Blend(page, AttribColour(o.attrib.rgbColor1), o.attrib.bHighlighting ? kHighlightOpacity : 255);
}

void DrawHollowRect(TPxBitmap& page, const TPxImagingObject& o, const TRect& b, bool antialias) {
  const double width = std::max<double>(o.attrib.uLineSize, 1);
  const Int64 pad = Int64(width) + 2;
  TCoverage cov(page, Int64(b.Left) - pad, Int64(b.Top) - pad, Int64(b.Right) + pad, Int64(b.Bottom) + pad);
  if (cov.Empty()) return;
  // The pen runs inside the bounds, as a box's outline does.
  const double in = width / 2;
  // With a pen of 4 and bounds 10..50 the centre lines run at 12 and 48, so the stroke covers
  // 10..50. All four sides go into one map, so a highlighted box has no darker corners.
  const double l = b.Left + in, t = b.Top + in, r = b.Right - in, btm = b.Bottom - in;
  CoverSegment(cov, l, t, r, t, width, antialias);
  CoverSegment(cov, r, t, r, btm, width, antialias);
  CoverSegment(cov, r, btm, l, btm, width, antialias);
  CoverSegment(cov, l, btm, l, t, width, antialias);
  cov.Blend(page, AttribColour(o.attrib.rgbColor1), o.attrib.bHighlighting ? kHighlightOpacity : 255);
}

// Right and bottom are exclusive: 10..20 fills columns 10 to 19. Edges fall on whole pixels, so
// there is nothing to antialias, and bounds without area draw nothing.
void FillBounds(TPxBitmap& page, const TRect& b, TRGB colour, int opacity) {
  TCoverage cov(page, b.Left, b.Top, b.Right, b.Bottom);
  if (cov.Empty()) return;
  CoverRect(cov);
  cov.Blend(page, colour, opacity);
}

void DrawPicture(TPxBitmap& page, const TPxImagingObject& o, const TRect& b, bool antialias) {
  if (!o.image || o.image->IsEmpty()) return;
  const Int64 w = Int64(b.Right) - b.Left, h = Int64(b.Bottom) - b.Top;
  const Int64 x0 = std::max<Int64>(b.Left, 0), y0 = std::max<Int64>(b.Top, 0);
  const Int64 x1 = std::min<Int64>(b.Right, page.Width()), y1 = std::min<Int64>(b.Bottom, page.Height());
  if (w <= 0 || h <= 0 || x1 <= x0 || y1 <= y0) return;
  // The picture is scaled to the full bounds, but only the part on the page is computed, so huge
  // bounds cost no more than the page. With Left -30 and Right 170 on a page 100 wide, scaled_w is
  // 200, win_x 30 and win_w 100.
  TResampleWindow win;
  win.src_w = o.image->Width();
  win.src_h = o.image->Height();
  win.scaled_w = w;
  win.scaled_h = h;
  win.win_x = x0 - b.Left;
  win.win_y = y0 - b.Top;
  win.win_w = int(x1 - x0);
  win.win_h = int(y1 - y0);
  TPxBitmap part;
  if (!ResampleBitmapWindow(*o.image, win, antialias ? rfTriangle : rfNone, part)) return;
  // The page is 24-bit RGB by now, so the part is brought to the same format before it is copied
  // over. The copy is opaque: highlighting is not applied to pictures.
  if (part.PixelFormat() != px24RGB) part.SetPixelFormat(px24RGB);
  part.CopyRectTo(page, 0, 0, int(x0), int(y0), part.Width(), part.Height());
}

void DrawText(TPxBitmap& page, const TPxImagingObject& o, const TRect& b, bool antialias) {
  const bool note = o.attrib.uType == annAttachANote;
  // A note uses rgbColor1 for its paper and rgbColor2 for its text; the other text marks have no
  // paper and use rgbColor1 for the text. The paper goes first so that the text lands on top.
  if (note) FillBounds(page, b, AttribColour(o.attrib.rgbColor1), 255);
  const TPxAnnotTextPainter painter = g_text_painter.load();
  if (!painter || o.text.empty()) return;
  TPxAnnotTextRequest request;
  request.Bounds = b;
  request.Lines = AnnotTextToLines(o.text);
  request.Font = o.attrib.lfFont;
  request.FontSize = AnnotHeightToFontSize(o.attrib.lfFont.lfHeight);
  request.Colour = AttribColour(note ? o.attrib.rgbColor2 : o.attrib.rgbColor1);
  request.Antialias = antialias;
  painter(page, request);
}

}  // namespace

// One painter serves all annotation objects of the process; nullptr removes it.
void SetAnnotTextPainter(TPxAnnotTextPainter painter) { g_text_painter.store(painter); }

void TPxImagingAnnot::DrawToBitmap(TPxBitmap& target, bool Antialias) const {
  if (target.IsEmpty() || fObjects.empty()) return;
  if (target.PixelFormat() != px24RGB) target.SetPixelFormat(px24RGB);
  // Blend and CopyRectTo count on this format, so if the conversion did not take effect nothing is
  // drawn.
  if (target.PixelFormat() != px24RGB) return;
  // List order is stacking order: later marks cover earlier ones. Image references, forms and
  // unknown kinds fall to the default case and leave the page as it is.
  for (const auto& object : fObjects) {
    const TPxImagingObject& o = *object;
    const TRect b = Normalised(o.attrib.lrBounds);
    switch (o.attrib.uType) {
      case annEmbeddedImage: DrawPicture(target, o, b, Antialias); break;
      case annStraightLine:
      case annFreehandLine: DrawPolyline(target, o, b, Antialias); break;
      case annHollowRectangle: DrawHollowRect(target, o, b, Antialias); break;
      case annFilledRectangle:
        FillBounds(target, b, AttribColour(o.attrib.rgbColor1), o.attrib.bHighlighting ? kHighlightOpacity : 255);
        break;
      case annTypedText:
      case annTextFromFile:
      case annTextStamp:
      case annAttachANote: DrawText(target, o, b, Antialias); break;
      default: break;
    }
  }
}
