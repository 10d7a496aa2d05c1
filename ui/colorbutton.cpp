/*
 * Shows a colour as the icon of a button: a click opens Qt's colour dialog, and the choice goes
 * through SetColor, which redraws the swatch and emits ColorChanged only if asked to and the
 * colour differs.
 */
#include "ui/colorbutton.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

TColorButton::TColorButton(QWidget* parent) : QToolButton(parent) {
  setIconSize(QSize(36, 14));
  SetColor(0);
  connect(this, &QToolButton::clicked, this, &TColorButton::Pick);
}

void TColorButton::SetColor(TColor color, bool notify) {
  const bool changed = color != color_;
  color_ = color;
  QPixmap swatch(iconSize());
  swatch.fill(QColor(ColorR(color), ColorG(color), ColorB(color)));
  // The outline of a rectangle reaches one pixel past its size, hence 35 x 13 on a 36 x 14 swatch.
  QPainter(&swatch).drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  setIcon(swatch);
  if (notify && changed) emit ColorChanged(color);
}

void TColorButton::Pick() {
  const QColor chosen = QColorDialog::getColor(QColor(ColorR(color_), ColorG(color_), ColorB(color_)), this);
  // A cancelled dialog returns an invalid colour, which leaves the old one in place.
  if (chosen.isValid()) SetColor(RGBToColor(Byte(chosen.red()), Byte(chosen.green()), Byte(chosen.blue())), true);
}
