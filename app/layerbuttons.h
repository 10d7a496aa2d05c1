// The two buttons (options, delete) drawn on a row of the viewer's watermark list, and the
// hit test under the mouse.
#pragma once

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>

class QPainter;

// Edges included: Left <= X <= Right and Top <= Y <= Bottom.
bool PointInRect(const QPoint& point, const QRect& rect);

// The buttons' rectangles within a row.
QRect LayerOptionsButtonRect(const QRect& item_rect);
QRect LayerDeleteButtonRect(const QRect& item_rect);

// Draws the button under (X, Y) from the images (0/1 options, 3/4 delete; the second of
// each pair when Pressed) and tells which was hit while pressed. Answers whether the point
// lies on a button.
bool DrawLayerButtons(int X, int Y, const QRect& ItemRect, bool& DeleteHit, bool& OptionsHit, bool Pressed,
                      const QList<QPixmap>& Images, QPainter& Canvas);
