// Drawing watermarks: the one piece of code that both the viewer's watermark layers and the
// save threads use, so what the view shows is what a saved file receives.
//
// Every function here is a plain function over image containers that any thread may call,
// several at once (the save threads draw concurrently): text is measured and drawn with
// QPainter on a QImage, antialiased; lines with an antialiased pen; a logo is scaled with
// Lanczos 3; the result is blended onto the image by the layer renderer
// (RenderToTPxBitmapEx), the same call the image view composes its layers with. Text needs
// the application's QGuiApplication to exist (fonts are resolved through fontconfig, so a
// family the machine lacks falls back to a similar one).
//
// API, kept stable for the save engine:
//   WatermarkOrigin      where a watermark picture of w x h goes on a W x H image;
//   RenderWatermarkText  the text picture (fill colour, shape in its alpha channel, blurred);
//   RenderWatermarkShadow the shadow picture made from a text picture;
//   RenderWatermarkLogo  the logo picture, scaled;
//   RenderWatermarkLines the crossing lines over a W x H image;
//   DrawTextWatermark, DrawLogoWatermark, DrawLinesWatermark: one watermark onto an image;
//   DrawWatermarks       every watermark of a template, in order; the types with no drawing
//                        are skipped.
// The Render functions answer False when the watermark has nothing to show (no text, no
// logo file, a font that cannot be measured, memory short); the Draw functions then draw
// nothing. Opacities are the options' 0 (transparent) to 256; 255 and above are opaque.
#pragma once

#include "app/imptypes.h"
#include "platform/pximage/bitmap.h"

struct TWatermarkPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TWatermarkPoint&) const = default;
};

// Top-left corner of a w x h watermark picture on a W x H image by the options' zone and
// offsets; the centre ignores the offsets. Halves are taken truncating toward zero.
TWatermarkPoint WatermarkOrigin(const TWatermarkOptions& options, int image_width, int image_height, int width,
                                int height);

// `text` becomes a 24-bit picture of the measured text's size filled with TextFont.Color,
// the glyphs' coverage in its alpha channel, blurred by TextBlur / 10 pixels (at most
// kMaxBlurRadius).
bool RenderWatermarkText(const TWatermarkOptions& options, TPxBitmap& text);
// `shadow` becomes a copy of `text` filled with SColor, its alpha blurred by SBlur / 10.
bool RenderWatermarkShadow(const TPxBitmap& text, const TWatermarkOptions& options, TPxBitmap& shadow);
// `logo` becomes the picture of the file LPath (any format the I/O object reads), resampled
// to LScale per cent of its width with the height in proportion when LScale is not 100; a
// scale above the options window's largest is taken as that, and a logo that would come out
// wider or taller than 32768 pixels is not drawn.
bool RenderWatermarkLogo(const TWatermarkOptions& options, TPxBitmap& logo);
// `lines` becomes the lines picture over an image of image_width x image_height:
// LinesColor everywhere, the two lines' shape in the alpha channel, the centre cleared when
// an empty centre is set.
bool RenderWatermarkLines(const TWatermarkOptions& options, int image_width, int image_height, TPxBitmap& lines);

void DrawTextWatermark(TPxBitmap& image, const TWatermarkOptions& options);
void DrawLogoWatermark(TPxBitmap& image, const TWatermarkOptions& options);
void DrawLinesWatermark(TPxBitmap& image, const TWatermarkOptions& options);
void DrawWatermarks(TPxBitmap& image, const TWatermarksArray& watermarks);
