#include "ui/annot_text_painter.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstring>

#include "imagebase/metadata/imaging_annot.h"

namespace {

// A note's font larger than this many pixels is drawn at this size: larger letters do not
// fit any page this program shows and would only cost time.
constexpr int kMaxFontPixels = 4096;
constexpr int kDefaultFontPixels = 12;

QFont MarkFont(const TPxAnnotTextRequest& r) {
  const char* face = r.Font.lfFaceName.data();
  QFont font(QString::fromLatin1(face, int(strnlen(face, r.Font.lfFaceName.size()))));
  const int size = r.FontSize == 0 ? kDefaultFontPixels : std::abs(r.FontSize);
  font.setPixelSize(std::clamp(size, 1, kMaxFontPixels));
  font.setBold(r.Font.lfWeight >= 600);
  font.setItalic(r.Font.lfItalic != 0);
  font.setUnderline(r.Font.lfUnderline != 0);
  font.setStrikeOut(r.Font.lfStrikeOut != 0);
  font.setStyleStrategy(r.Antialias ? QFont::PreferAntialias : QFont::NoAntialias);
  return font;
}

void PaintAnnotText(TPxBitmap& target, const TPxAnnotTextRequest& r) {
  if (target.IsEmpty() || target.PixelFormat() != px24RGB) return;
  const Int64 left = std::max<Int64>(r.Bounds.Left, 0), top = std::max<Int64>(r.Bounds.Top, 0);
  const Int64 right = std::min<Int64>(r.Bounds.Right, target.Width());
  const Int64 bottom = std::min<Int64>(r.Bounds.Bottom, target.Height());
  if (right <= left || bottom <= top) return;
  // The page's own rows, painted in place: the container's rows are blue, green, red.
  QImage page(target.Bits(), target.Width(), target.Height(), target.RowLen(), QImage::Format_BGR888);
  QPainter painter(&page);
  painter.setRenderHint(QPainter::TextAntialiasing, r.Antialias);
  painter.setClipRect(QRect(int(left), int(top), int(right - left), int(bottom - top)));
  painter.setFont(MarkFont(r));
  painter.setPen(QColor(r.Colour.r, r.Colour.g, r.Colour.b));
  // The text starts at the mark's own corner, which may lie off the page.
  const QRectF box(double(r.Bounds.Left), double(r.Bounds.Top), double(Int64(r.Bounds.Right) - r.Bounds.Left),
                   double(Int64(r.Bounds.Bottom) - r.Bounds.Top));
  painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(r.Lines));
}

}  // namespace

void InstallAnnotTextPainter() { SetAnnotTextPainter(&PaintAnnotText); }
