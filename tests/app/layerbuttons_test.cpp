/*
 * Checks the hit test for a point in a rectangle and the drawing of the two buttons in a layer
 * row. DrawLayerButtons gets a pointer position, the row, the pressed state and a list of images.
 * It returns whether a button lies under the pointer, and reports a press through two flags. The
 * tests read back one pixel to learn which image was drawn.
 */
#include "app/layerbuttons.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

TEST(LayerButtons, PointInRectIncludesTheEdges) {
  // A QRect made from two points contains both corners, so x runs from 10 to 30 and 31 is outside.
  const QRect rect(QPoint(10, 20), QPoint(30, 40));
  const std::pair<QPoint, bool> cases[] = {
      {{10, 20}, true}, {{30, 40}, true}, {{20, 30}, true}, {{9, 30}, false}, {{31, 30}, false}, {{20, 41}, false},
  };
  for (const auto& [point, inside] : cases) EXPECT_EQ(PointInRect(point, rect), inside) << point.x() << "," << point.y();
}

// Images 0..4 are single colours, so the drawn pixel tells which was used.
class LayerButtonsDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order sets the index: red 0, green 1, gray 2, blue 3, yellow 4. Options uses 0, or 1
    // when pressed; delete uses 3, or 4 when pressed.
    for (QColor c : {Qt::red, Qt::green, Qt::gray, Qt::blue, Qt::yellow}) {
      QPixmap pixmap(25, 25);
      pixmap.fill(c);
      images_.append(pixmap);
    }
    canvas_.fill(Qt::white);
  }
  QColor At(int x, int y) const { return canvas_.pixelColor(x, y); }

  QList<QPixmap> images_;
  QImage canvas_{300, 60, QImage::Format_RGB32};
  const QRect row_{0, 10, 300, 30};
};

TEST_F(LayerButtonsDraw, TheButtonUnderThePointerIsDrawnAndHitWhenPressed) {
  const struct {
    int x, y;
    bool pressed, result, options_hit, delete_hit;
    QColor drawn;  // at the hit button's top-left corner
  } cases[] = {
      {202, 12, false, true, false, false, Qt::red},    // options corner, not pressed
      {227, 37, true, true, true, false, Qt::green},    // options far corner, pressed
      {229, 12, true, true, false, true, Qt::yellow},   // delete, pressed
      {254, 37, false, true, false, false, Qt::blue},   // delete far corner
      {228, 20, true, false, false, false, Qt::white},  // the gap between them
      {100, 20, true, false, false, false, Qt::white},
  };
  for (const auto& c : cases) {
    canvas_.fill(Qt::white);
    // Both flags start as true, so a miss or an unpressed hit passes only if the call clears them.
    bool delete_hit = true, options_hit = true;
    QPainter painter(&canvas_);
    EXPECT_EQ(DrawLayerButtons(c.x, c.y, row_, delete_hit, options_hit, c.pressed, images_, painter), c.result) << c.x;
    painter.end();
    EXPECT_EQ(options_hit, c.options_hit) << c.x;
    EXPECT_EQ(delete_hit, c.delete_hit) << c.x;
    // The two misses are checked at a button corner as well, where the canvas must have stayed
    // white.
    const QPoint corner = c.x <= 227 ? QPoint(202, 12) : QPoint(229, 12);
    EXPECT_EQ(At(corner.x(), corner.y()), c.drawn) << c.x;
  }
}

}  // namespace
