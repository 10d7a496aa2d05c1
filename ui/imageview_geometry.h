// Where the image view puts its picture: the zoom that fits it, the zoom steps of the
// buttons and the wheel, and the rectangles of the picture on screen and in the image.
#pragma once

#include <cstdint>

// Per cent.
inline constexpr double kMinViewZoom = 0.1;
inline constexpr double kMaxViewZoom = 100000;

// The zoom that shows the whole picture in the area (never 0).
double FitZoom(int image_width, int image_height, int area_width, int area_height);
// The next step above (ZoomInStep) or below (ZoomOutStep) the zoom: 1, 2, 5, 10, 15, 20,
// 25, 33, 50, 66, 75, 100, 125, 150, 200, 250, 300, 400, 500, 600, 800, 1000, 1200, 1600,
// 2000, then a quarter more per step; below 1 a step is the zoom itself.
double ZoomInStep(double zoom);
double ZoomOutStep(double zoom);

// The picture in a view area: scaled to the zoom, centred where it is smaller than the area,
// otherwise shifted by the scroll position (clamped to the picture).
struct TViewPlacement {
  int64_t ScaledWidth = 0, ScaledHeight = 0;
  // The picture's top-left corner in the area (negative when scrolled).
  int64_t Left = 0, Top = 0;
  // The scroll position after clamping; 0 along a side where the picture is centred.
  int64_t ViewX = 0, ViewY = 0;
  int64_t MaxViewX = 0, MaxViewY = 0;
};
TViewPlacement PlacePicture(int image_width, int image_height, double zoom, int area_width, int area_height,
                            int64_t view_x, int64_t view_y);

// The part of the picture that is visible: the rectangle in the area (Dst) and the part of
// the image it shows (Src), both empty when nothing is visible.
struct TRenderRects {
  int xDst = 0, yDst = 0, dxDst = 0, dyDst = 0;
  int xSrc = 0, ySrc = 0, dxSrc = 0, dySrc = 0;
};
TRenderRects VisibleRects(const TViewPlacement& place, int image_width, int image_height, int area_width,
                          int area_height);
