/*
 * Works out from its arguments alone where a zoomed picture lies in a view area. A placement is
 * computed first, with the scroll position clamped, and is then cut to the area and mapped back to
 * image pixels. Zoom steps come from one table, with a factor of 1.25 beyond its end.
 */
#include "ui/imageview_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Must stay ascending: both step functions take the first match from their end.
constexpr std::array<double, 25> kSteps = {1,   2,   5,   10,  15,  20,  25,  33,  50,   66,   75,   100, 125,
                                           150, 200, 250, 300, 400, 500, 600, 800, 1000, 1200, 1600, 2000};

}  // namespace

double FitZoom(int image_width, int image_height, int area_width, int area_height) {
  if (image_width <= 0 || image_height <= 0 || area_width <= 0 || area_height <= 0) return 100;
  // The tighter side decides: 4000 by 3000 in 800 by 800 gives min(20, 26.7) = 20. Small pictures
  // are enlarged.
  const double zoom = std::min(100.0 * area_width / image_width, 100.0 * area_height / image_height);
  return std::clamp(zoom, kMinViewZoom, kMaxViewZoom);
}

double ZoomInStep(double zoom) {
  // The tolerance keeps a zoom a rounding error below a step from getting that same step again.
  for (double step : kSteps)
    if (step > zoom + 1e-9) return step;
  return std::min(kMaxViewZoom, zoom * 1.25);
}

double ZoomOutStep(double zoom) {
  // 3000 goes to 2400, but 2400 / 1.25 = 1920 falls below the table's end, so 2400 goes to 2000.
  if (zoom / 1.25 > kSteps.back()) return zoom / 1.25;
  for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it)
    if (*it < zoom - 1e-9) return *it;
  return zoom;
}

TViewPlacement PlacePicture(int image_width, int image_height, double zoom, int area_width, int area_height,
                            int64_t view_x, int64_t view_y) {
  TViewPlacement p;
  // A picture that exists keeps at least one pixel at any zoom; an empty one stays 0.
  p.ScaledWidth = std::max<int64_t>(image_width > 0 ? 1 : 0, std::llround(image_width * zoom / 100));
  p.ScaledHeight = std::max<int64_t>(image_height > 0 ? 1 : 0, std::llround(image_height * zoom / 100));
  p.MaxViewX = std::max<int64_t>(0, p.ScaledWidth - area_width);
  p.MaxViewY = std::max<int64_t>(0, p.ScaledHeight - area_height);
  p.ViewX = std::clamp<int64_t>(view_x, 0, p.MaxViewX);
  p.ViewY = std::clamp<int64_t>(view_y, 0, p.MaxViewY);
  // Width 300 in an area of 800 is centred at 250; a wider picture starts at minus the scroll
  // position.
  p.Left = p.ScaledWidth < area_width ? (area_width - p.ScaledWidth) / 2 : -p.ViewX;
  p.Top = p.ScaledHeight < area_height ? (area_height - p.ScaledHeight) / 2 : -p.ViewY;
  return p;
}

TRenderRects VisibleRects(const TViewPlacement& place, int image_width, int image_height, int area_width,
                          int area_height) {
  TRenderRects r;
  if (image_width <= 0 || image_height <= 0 || place.ScaledWidth <= 0 || place.ScaledHeight <= 0) return r;
  const int64_t x0 = std::max<int64_t>(0, place.Left), y0 = std::max<int64_t>(0, place.Top);
  const int64_t x1 = std::min<int64_t>(area_width, place.Left + place.ScaledWidth);
  const int64_t y1 = std::min<int64_t>(area_height, place.Top + place.ScaledHeight);
  if (x1 <= x0 || y1 <= y0) return r;
  r.xDst = int(x0);
  r.yDst = int(y0);
  r.dxDst = int(x1 - x0);
  r.dyDst = int(y1 - y0);
  // The image pixels under the visible part, rounded outwards.
  const double sx = double(image_width) / place.ScaledWidth, sy = double(image_height) / place.ScaledHeight;
  // Image width 100 scaled to 400, Left -50, area 150: columns 12.5 to 50 show, so xSrc is 12 and
  // dxSrc 38.
  const int64_t u0 = int64_t(std::floor((x0 - place.Left) * sx)), v0 = int64_t(std::floor((y0 - place.Top) * sy));
  const int64_t u1 = std::min<int64_t>(image_width, int64_t(std::ceil((x1 - place.Left) * sx)));
  const int64_t v1 = std::min<int64_t>(image_height, int64_t(std::ceil((y1 - place.Top) * sy)));
  r.xSrc = int(u0);
  r.ySrc = int(v0);
  r.dxSrc = int(std::max<int64_t>(1, u1 - u0));
  r.dySrc = int(std::max<int64_t>(1, v1 - v0));
  return r;
}
