// Image processing on one image container: the colour adjustments of the viewer's live
// preview and of the save threads, the one-shot effects, and quarter turns. The same code
// runs on the view's back buffer and on a loaded file, so a saved image equals its preview.
//
// Every operation works on 24-bit pixels (blue, green, red): a container in another format
// is converted first (and stays converted). Results are rounded to nearest and clipped to
// 0..255. Rows are split across threads (Threads, 0 = one per processor); the results do
// not depend on the number of threads.
//
// The formulas (v is a channel value 0..255, R G B the pixel's channels, all in real numbers
// until the final rounding):
//   GammaCorrect(g)                  v' = 255 (v / 255)^(1/g); g > 1 lightens. g <= 0: nothing.
//   AdjustBrightnessContrastSaturation(b, c, s)
//                                    v1 = v (100 + b) / 100;  v' = (v1 - 127.5)(100 + c) / 100 + 127.5;
//                                    then, when s <> 0, each channel moves away from (s > 0) or
//                                    towards (s < 0) the pixel's gray level Y (below):
//                                    v'' = Y + (v' - Y)(100 + s) / 100.
//   IntensityRGBAll(r, g, b)         R' = R + r, G' = G + g, B' = B + b.
//   AdjustTemperature(k)             the pixel is lit by a light of k kelvin instead of 6500:
//                                    each channel is scaled by W(k) / W(6500), W the colour of a
//                                    black body of that temperature (BlackBodyWhite). k < 6500 warms.
//   AdjustTint(t)                    a = t / 360 (t in -180..180): G' = G (1 - a),
//                                    R' = R (1 + a / 2), B' = B (1 + a / 2); t > 0 towards magenta.
//   HSLvar(h, s, l)                  in hue, saturation, lightness (HSL, all 0..1): H' = H + h / 360,
//                                    S' = S (100 + s) / 100, L' = L + l / 100, S' and L' clipped to 0..1.
//   Sharpen(i, n)                    n = 4: the four edge neighbours, otherwise all eight; with m
//                                    their mean, v' = v + 4 (i / 10)(v - m). Pixels beyond the
//                                    border repeat the border; i is taken within -10..10.
//   AutoImageEnhance1(size, slope, cut, neighbour)
//                                    a levels stretch from the image's gray levels: the image is
//                                    sampled on a grid of `size` points along its longer side, each
//                                    sample the mean of the (2 neighbour + 1)^2 block around it;
//                                    lo and hi cut cut/10 per cent of the samples at either end;
//                                    gain = min(255 / (hi - lo), slope / 10), at least 1;
//                                    v' = 127.5 + (v - (lo + hi) / 2) gain for every channel.
//   WhiteBalance_GrayWorld           each channel is scaled so that its mean becomes the mean of
//                                    the three channels' means (a channel with mean 0 stays).
//   ConvertToGray                    every channel := Y.
//   Colorize(hue, sat, lum)          the pixel takes the hue hue (degrees) and saturation sat / 100,
//                                    with lightness min(1, lum Y / 255), through HSL.
//   Y (gray level)                   (R RedToGrayCoef + G GreenToGrayCoef + B BlueToGrayCoef) / 100
//                                    with the image layer's global coefficients (21, 71, 8).
#pragma once

#include <functional>

#include "platform/core/types.h"
#include "platform/pximage/pixel_format.h"

class TPxBitmap;

enum TPxChannel : uint8_t { chRed, chGreen, chBlue };
using TPxChannels = TSet<TPxChannel>;

// How Rotate computes pixels between source pixels; quarter turns need none.
enum TPxRotateAntialias : uint8_t { pxrFast, pxrBilinear, pxrBicubic };

class TPxImageProc {
 public:
  explicit TPxImageProc(TPxBitmap* Bitmap = nullptr) : fBitmap(Bitmap) {}
  // Runs what BeginUpdate still holds.
  ~TPxImageProc() { FlushTables(); }
  TPxImageProc(const TPxImageProc&) = delete;
  TPxImageProc& operator=(const TPxImageProc&) = delete;

  TPxBitmap* AttachedBitmap() const { return fBitmap; }
  void SetAttachedBitmap(TPxBitmap* Bitmap) {
    FlushTables();
    fBitmap = Bitmap;
  }
  // Threads to split rows across; 0 takes one per processor.
  int Threads = 0;
  // Per cent of the running operation, on the calling thread: 0 first, 100 last.
  std::function<void(void* Sender, Integer per)> OnProgress;

  // Between BeginUpdate and EndUpdate the operations that map each channel value on its own
  // (gamma, brightness and contrast without saturation, channel offsets, temperature, tint)
  // are composed and run over the pixels in one pass, when another operation or EndUpdate
  // comes: the pixels are those of one pass per operation, read and written once. Progress
  // is reported by the pass.
  void BeginUpdate();
  void EndUpdate();

  // Each answers False (changing nothing) without an image or when it cannot be converted
  // to 24 bits.
  bool GammaCorrect(Double Gamma, TPxChannels Channels = {chRed, chGreen, chBlue});
  bool AdjustBrightnessContrastSaturation(Integer Brightness, Integer Contrast, Integer Saturation);
  bool IntensityRGBAll(Integer r, Integer g, Integer b);
  bool AdjustTemperature(Integer Kelvin);
  bool AdjustTint(Integer Tint);
  bool HSLvar(Integer Hue, Integer Saturation, Integer Luminance);
  bool Sharpen(Integer Intensity, Integer Neighbourhood);

  bool AutoImageEnhance1(Integer SubsampledSize, Integer Slope, Integer Cut, Integer Neighbour);
  bool WhiteBalance_GrayWorld();
  bool ConvertToGray();
  bool Colorize(Integer Hue, Integer Saturation, Double Luminosity);

  // Turns the image (with its alpha channel) counter-clockwise by Angle degrees. Only
  // multiples of 90 are turns this program makes; any other angle answers False and leaves
  // the image as it is. AntiAlias, its mode and the background have no part in a quarter
  // turn, whose pixels map one to one.
  bool Rotate(Double Angle, bool AntiAlias = false, TPxRotateAntialias AntialiasMode = pxrFast,
              TColor BackgroundColor = TColor(-1));

 private:
  // The image as 24 bits, or nullptr.
  TPxBitmap* Prepare();
  // Applies one table per channel (blue, green, red) to every pixel, or composes them with
  // the pending ones inside BeginUpdate / EndUpdate.
  bool ApplyTables(const Byte* Blue, const Byte* Green, const Byte* Red);
  // Runs the composed tables, if any.
  void FlushTables();
  // Runs fn over bands of rows, with progress when asked for.
  void ForRows(const std::function<void(int first, int count)>& fn);
  void Progress(Integer per);

  TPxBitmap* fBitmap;
  int fUpdating = 0;
  bool fTablesPending = false;
  Byte fPending[3][256];  // blue, green, red
};

// The colour of a black body at Kelvin, as red, green, blue factors 0..1 with the largest 1
// (clamped to 1000..40000 K).
void BlackBodyWhite(Double Kelvin, Double& Red, Double& Green, Double& Blue);
