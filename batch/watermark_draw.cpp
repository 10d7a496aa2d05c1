#include "batch/watermark_draw.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "batch/watermark_limits.h"
#include "imageio/io/image_io.h"
#include "platform/pximage/blur.h"
#include "platform/pximage/render.h"
#include "platform/pximage/resample.h"

namespace {

// Texts and logos larger than this many pixels a side are not drawn: no photo needs them,
// and their picture would cost more memory than the photo.
constexpr Int64 kMaxPictureSide = 32768;

QFont WatermarkFont(const TWatermarkFont& f) {
  QFont font(QString::fromStdString(f.Name));
  font.setPixelSize(f.Size);
  font.setBold(f.Style.Contains(fsBold));
  font.setItalic(f.Style.Contains(fsItalic));
  font.setUnderline(f.Style.Contains(fsUnderline));
  font.setStrikeOut(f.Style.Contains(fsStrikeOut));
  font.setStyleStrategy(QFont::PreferAntialias);
  // Unhinted outlines look the same at every size and on every machine.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// The rows of an 8-bit coverage image become the alpha channel of `bitmap` (same size),
// from the coverage's row `first` on.
void CoverageToAlpha(const QImage& coverage, int first, TPxBitmap& bitmap) {
  TPxBitmap& alpha = bitmap.AlphaChannel();
  const int w = bitmap.Width();
  for (int y = 0; y < bitmap.Height(); ++y) std::memcpy(alpha.GetScanLine(y), coverage.constScanLine(first + y), size_t(w));
  alpha.SyncFull();
}

bool BlurAlpha(TPxBitmap& bitmap, int blur) {
  return blur <= 0 || BlurGray8(bitmap.AlphaChannel(), blur / 10.0);
}

// The same image with its colour replaced, alpha kept.
bool RecolouredCopy(const TPxBitmap& source, TColor color, TPxBitmap& out) {
  if (!out.Allocate(source.Width(), source.Height(), px24RGB)) return false;
  out.Fill(color);
  if (const TPxBitmap* alpha = source.AlphaChannelIfAny()) out.AlphaChannel().Assign(*alpha);
  return !out.AlphaChannel().IsEmpty();
}

// Draws a whole watermark picture onto the image at (x, y), the way the view composes a
// layer: no scaling, blended by `op`, `opacity` the options' 0..256.
void Blend(const TPxBitmap& picture, TPxBitmap& image, int x, int y, int opacity, TPxRenderOperation op) {
  RenderToTPxBitmapEx(picture, image, x, y, picture.Width(), picture.Height(), 0, 0, picture.Width(),
                      picture.Height(), opacity, rfNone, op, 1.0);
}

struct TLineEnds {
  QPointF From, To;
};

// The two lines over a W x H image, their ends pushed outward by half the pen's width.
void LinesGeometry(const TWatermarkOptions& o, int w, int h, TLineEnds& one, TLineEnds& two) {
  const int a = o.LinesAngle;
  const double t = o.LinesThickness / 2;  // whole pixels, as the corner offsets are
  QPointF p1, p2, q1, q2;
  if (a >= 0) {
    const double s = Round(a / 100.0 * w), e = Round(w - a / 100.0 * w);
    p1 = {s, 0};
    p2 = {e, double(h - 1)};
    q1 = {e, 0};
    q2 = {s, double(h - 1)};
  } else {
    const double s = Round(-a / 100.0 * h), e = Round(h + a / 100.0 * h);
    p1 = {0, s};
    p2 = {double(w), e};
    q1 = {double(w), s};
    q2 = {0, e};
  }
  one = {{p1.x() - t, p1.y() - t}, {p2.x() + t, p2.y() + t}};
  two = {{q1.x() + t, q1.y() - t}, {q2.x() - t, q2.y() + t}};
}

// The two lines' coverage over a W x H image, the centre cleared when asked; a null
// image when the size is empty or memory short.
QImage LinesCoverage(const TWatermarkOptions& o, int w, int h) {
  if (w <= 0 || h <= 0) return QImage();
  QImage coverage(w, h, QImage::Format_Alpha8);
  if (coverage.isNull()) return coverage;
  coverage.fill(0);
  QPainter painter(&coverage);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(Qt::white);
  pen.setWidthF(std::max(0, o.LinesThickness));
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  TLineEnds one, two;
  LinesGeometry(o, w, h, one, two);
  painter.drawLine(one.From, one.To);
  painter.drawLine(two.From, two.To);
  if (o.LinesECenterX != 0 || o.LinesECenterY != 0) {
    const int cx = int(Round(double(w) * o.LinesECenterX / 100)) / 2;
    const int cy = int(Round(double(h) * o.LinesECenterY / 100)) / 2;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(w / 2 - cx, h / 2 - cy, 2 * cx, 2 * cy), Qt::transparent);
  }
  painter.end();
  return coverage;
}

// `out` becomes `rows` rows of one colour whose alpha is the coverage's rows from `first`.
bool ColouredRows(const QImage& coverage, int first, int rows, TColor color, TPxBitmap& out) {
  if (!out.Allocate(coverage.width(), rows, px24RGB)) return false;
  out.Fill(color);
  CoverageToAlpha(coverage, first, out);
  return !out.AlphaChannel().IsEmpty();
}

}  // namespace

TWatermarkPoint WatermarkOrigin(const TWatermarkOptions& o, int image_width, int image_height, int width,
                                int height) {
  switch (o.PositionZone) {
    case wpLeftTop: return {o.PosX, o.PosY};
    case wpRightTop: return {image_width - o.PosX - width, o.PosY};
    case wpLeftBottom: return {o.PosX, image_height - o.PosY - height};
    case wpRightBottom: return {image_width - o.PosX - width, image_height - o.PosY - height};
    case wpCenter: break;
  }
  return {image_width / 2 - width / 2, image_height / 2 - height / 2};
}

bool RenderWatermarkText(const TWatermarkOptions& o, TPxBitmap& text) {
  if (o.Text.empty() || o.TextFont.Size <= 0) return false;
  const QString s = QString::fromStdString(o.Text);
  const QFont font = WatermarkFont(o.TextFont);
  const QFontMetricsF metrics(font);
  const QRectF box = metrics.boundingRect(QRectF(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, s);
  // An italic's last glyph may lean past its advance: the picture takes in its ink too.
  const double ink_right = metrics.tightBoundingRect(s).right();
  const double width = std::max(box.width(), ink_right), height = box.height();
  if (!(width >= 0.5 && height >= 0.5 && width <= kMaxPictureSide && height <= kMaxPictureSide)) return false;
  const int w = int(Round(width)), h = int(Round(height));

  QImage coverage(w, h, QImage::Format_Alpha8);
  if (coverage.isNull()) return false;
  coverage.fill(0);
  {
    QPainter painter(&coverage);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, w, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, s);
  }
  if (!text.Allocate(w, h, px24RGB)) return false;
  text.Fill(o.TextFont.Color);
  CoverageToAlpha(coverage, 0, text);
  return !text.AlphaChannel().IsEmpty() && BlurAlpha(text, o.TextBlur);
}

bool RenderWatermarkShadow(const TPxBitmap& text, const TWatermarkOptions& o, TPxBitmap& shadow) {
  return !text.IsEmpty() && RecolouredCopy(text, o.SColor, shadow) && BlurAlpha(shadow, o.SBlur);
}

bool RenderWatermarkLogo(const TWatermarkOptions& o, TPxBitmap& logo) {
  std::error_code ec;
  if (o.LPath.empty() || !std::filesystem::is_regular_file(o.LPath, ec)) return false;
  TPxImageIO io;
  try {
    io.LoadFromFile(o.LPath, -1);
  } catch (...) {
    return false;
  }
  TPxBitmap& loaded = *io.PxBitmap();
  if (io.Aborting() || loaded.IsEmpty()) return false;
  if (o.LScale != 100) {
    if (o.LScale <= 0) return false;
    // The scaled logo is sized by the scale: never beyond what the options window offers,
    // whoever sets it, so the logo stays within a few times the picture its file holds.
    const int scale = std::min(o.LScale, kWatermarkLimits.LogoScale.Max);
    const Int64 w = std::max<Int64>(1, Round(loaded.Width() * (scale / 100.0)));
    const Int64 h = std::max<Int64>(1, Round(double(loaded.Height()) * double(w) / loaded.Width()));
    if (w > kMaxPictureSide || h > kMaxPictureSide) return false;
    return ResampleBitmap(loaded, logo, int(w), int(h), rfLanczos3);
  }
  logo = std::move(loaded);
  return true;
}

bool RenderWatermarkLines(const TWatermarkOptions& o, int image_width, int image_height, TPxBitmap& lines) {
  const QImage coverage = LinesCoverage(o, image_width, image_height);
  return !coverage.isNull() && ColouredRows(coverage, 0, image_height, o.LinesColor, lines);
}

void DrawTextWatermark(TPxBitmap& image, const TWatermarkOptions& o) {
  TPxBitmap text;
  if (!RenderWatermarkText(o, text)) return;
  const TWatermarkPoint at = WatermarkOrigin(o, image.Width(), image.Height(), text.Width(), text.Height());
  if (o.Shadow) {
    TPxBitmap shadow;
    if (RenderWatermarkShadow(text, o, shadow)) Blend(shadow, image, at.X + o.SOffsetX, at.Y + o.SOffsetY, o.SOpasity, o.SBlending);
  }
  Blend(text, image, at.X, at.Y, o.TextOpasity, o.TextBlending);
}

void DrawLogoWatermark(TPxBitmap& image, const TWatermarkOptions& o) {
  TPxBitmap logo;
  if (!RenderWatermarkLogo(o, logo)) return;
  const TWatermarkPoint at = WatermarkOrigin(o, image.Width(), image.Height(), logo.Width(), logo.Height());
  Blend(logo, image, at.X, at.Y, o.LOpasity, o.LBlending);
}

void DrawLinesWatermark(TPxBitmap& image, const TWatermarkOptions& o) {
  const QImage coverage = LinesCoverage(o, image.Width(), image.Height());
  if (coverage.isNull()) return;
  // Band by band from the one coverage picture: a large photo never needs a second
  // photo-sized colour picture, and the pixels are those of the whole picture the view shows.
  constexpr int kBandRows = 256;
  TPxBitmap band;
  for (int top = 0; top < image.Height(); top += kBandRows) {
    if (!ColouredRows(coverage, top, std::min(kBandRows, image.Height() - top), o.LinesColor, band)) return;
    Blend(band, image, 0, top, o.LinesOpasity, o.LinesBlending);
  }
}

void DrawWatermarks(TPxBitmap& image, const TWatermarksArray& watermarks) {
  for (const TWatermarkOptions& o : watermarks) {
    switch (o.WatermarkType) {
      case wtText: DrawTextWatermark(image, o); break;
      case wtLogo: DrawLogoWatermark(image, o); break;
      case wtLines: DrawLinesWatermark(image, o); break;
      default: break;
    }
  }
}
