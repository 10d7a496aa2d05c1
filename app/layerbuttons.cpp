/*
 * Places two buttons at fixed offsets inside a list row and paints the one under the pointer.
 * DrawLayerButtons takes each rectangle from the row, then DrawButton tests the point, picks the
 * normal or the pressed picture and sets the hit flag.
 */
#include "app/layerbuttons.h"

#include <QPainter>

namespace {

constexpr int kButtonTop = 2;
constexpr int kButtonBottom = 27;
constexpr int kOptionsLeft = 202, kOptionsRight = 227;
constexpr int kDeleteLeft = 229, kDeleteRight = 254;

// A QRect made from two points includes both corners, so 202 to 227 is 26 pixels wide and 2 to 27
// is 26 high.
QRect Span(const QRect& item, int left, int right) {
  return QRect(QPoint(item.left() + left, item.top() + kButtonTop), QPoint(item.left() + right, item.top() + kButtonBottom));
}

bool DrawButton(const QPoint& point, const QRect& button, int image, bool pressed, const QList<QPixmap>& images,
                QPainter& canvas, bool& hit) {
  hit = false;
  if (!PointInRect(point, button)) return false;
  const int index = pressed ? image + 1 : image;
  if (index < images.size()) canvas.drawPixmap(button.topLeft(), images[index]);
  hit = pressed;
  return true;
}

}  // namespace

bool PointInRect(const QPoint& point, const QRect& rect) {
  return rect.left() <= point.x() && point.x() <= rect.right() && rect.top() <= point.y() &&
         point.y() <= rect.bottom();
}

QRect LayerOptionsButtonRect(const QRect& item_rect) { return Span(item_rect, kOptionsLeft, kOptionsRight); }
QRect LayerDeleteButtonRect(const QRect& item_rect) { return Span(item_rect, kDeleteLeft, kDeleteRight); }

bool DrawLayerButtons(int X, int Y, const QRect& ItemRect, bool& DeleteHit, bool& OptionsHit, bool Pressed,
                      const QList<QPixmap>& Images, QPainter& Canvas) {
  const QPoint point(X, Y);
  // Both calls finish before the || below, because each one also has to write its own hit flag.
  const bool on_options = DrawButton(point, LayerOptionsButtonRect(ItemRect), 0, Pressed, Images, Canvas, OptionsHit);
  const bool on_delete = DrawButton(point, LayerDeleteButtonRect(ItemRect), 3, Pressed, Images, Canvas, DeleteHit);
  return on_options || on_delete;
}
