// The image view: where it puts the picture, its zoom steps, the back buffer and its hook,
// painting locks, the cross-dissolve, layers found and dragged with the mouse, and loads
// through its own I/O object arriving as posted messages.
#include "ui/imageview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "imageio/io/image_io.h"
#include "platform/pximage/bitmap.h"
#include "tests/support/test_support.h"

namespace {

// processEvents does not wait for events here, so the time limit is noticed even when nothing
// arrives. The condition is asked once more at the end, so one met during the last turn still
// counts.
bool SpinUntil(const std::function<bool()>& condition, int timeout_ms = 10000) {
  QElapsedTimer waited;
  waited.start();
  while (!condition() && waited.elapsed() < timeout_ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

TEST(ImageViewGeometry, FitZoomAndSteps) {
  // Zoom is in percent and the tighter side decides: 400 / 800 gives 50, 400 / 600 gives 66.7, so
  // 50 wins. Small pictures are enlarged: 10 x 10 fits 400 x 300 at 3000.
  EXPECT_DOUBLE_EQ(FitZoom(800, 600, 400, 400), 50);
  EXPECT_DOUBLE_EQ(FitZoom(100, 400, 400, 200), 50);
  EXPECT_DOUBLE_EQ(FitZoom(10, 10, 400, 300), 3000);
  // A value between two steps goes to the next one in its direction: 110 up to 125, 2100 down to
  // 2000. Zooming out stops at 1.
  EXPECT_DOUBLE_EQ(ZoomInStep(100), 125);
  EXPECT_DOUBLE_EQ(ZoomInStep(110), 125);
  EXPECT_DOUBLE_EQ(ZoomInStep(2000), 2500);
  EXPECT_DOUBLE_EQ(ZoomInStep(5000), 6250);
  EXPECT_DOUBLE_EQ(ZoomOutStep(100), 75);
  EXPECT_DOUBLE_EQ(ZoomOutStep(2), 1);
  EXPECT_DOUBLE_EQ(ZoomOutStep(1), 1);
  EXPECT_DOUBLE_EQ(ZoomOutStep(5000), 4000);
  EXPECT_DOUBLE_EQ(ZoomOutStep(2100), 2000);
}

TEST(ImageViewGeometry, SmallPicturesCentreAndLargeOnesScroll) {
  // Centred: (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125. A picture that fits cannot scroll, so
  // the 30 asked for becomes 0.
  const TViewPlacement small = PlacePicture(100, 50, 100, 400, 300, 30, 30);
  EXPECT_EQ(small.Left, 150);
  EXPECT_EQ(small.Top, 125);
  EXPECT_EQ(small.ViewX, 0);
  const TRenderRects r = VisibleRects(small, 100, 50, 400, 300);
  EXPECT_EQ(r.xDst, 150);
  EXPECT_EQ(r.dxDst, 100);
  EXPECT_EQ(r.dyDst, 50);

  // At 200 % the picture is 2000 x 1600, so a scroll position of 5000 lies beyond its end, while
  // 100 down is within range.
  const TViewPlacement large = PlacePicture(1000, 800, 200, 400, 300, 5000, 100);
  EXPECT_EQ(large.ViewX, 2000 - 400);  // clamped to the picture's end
  EXPECT_EQ(large.Left, -1600);
  // Source values are in picture pixels, half the screen values here: 1600 / 2 = 800 across, 400 /
  // 2 = 200 wide, 100 / 2 = 50 down.
  const TRenderRects l = VisibleRects(large, 1000, 800, 400, 300);
  EXPECT_EQ(l.xDst, 0);
  EXPECT_EQ(l.dxDst, 400);
  EXPECT_EQ(l.xSrc, 800);
  EXPECT_EQ(l.dxSrc, 200);
  EXPECT_EQ(l.ySrc, 50);
}

class ImageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.resize(400, 300);
    // Scroll bars would take room from the viewport, and the positions expected below count on the
    // full 400 x 300.
    view_.SetScrollBars(pxsbNone);
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
  }
  // A photo of one colour per quadrant.
  void SetPhoto(int w, int h) {
    TPxBitmap& photo = view_.PxBitmap();
    photo.Allocate(w, h, px24RGB);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Byte 0 tells left from right and byte 1 top from bottom, so a pixel's values name its
        // quadrant.
        Byte* p = photo.GetScanLine(y) + 3 * x;
        p[0] = Byte(x < w / 2 ? 200 : 10);
        p[1] = Byte(y < h / 2 ? 150 : 20);
        p[2] = 90;
      }
    // Sets the zoom back to 100, so a test that wants another one must set it after the photo.
    view_.SetZoom(100);
    view_.Update();
  }
  const Byte* BackPixel(int x, int y) { return view_.BackBuffer().GetScanLine(y) + 3 * x; }

  TPxImageView view_;
};

TEST_F(ImageViewTest, TheBackBufferHoldsThePictureAtItsPlaceAndTheHookMayChangeIt) {
  SetPhoto(100, 50);
  // At 100 % the picture's pixels land unchanged, centred on the black background.
  EXPECT_EQ(BackPixel(150, 125)[0], 200);
  // The picture covers x 150 to 249 and y 125 to 174; this is its last pixel, and x 149 is already
  // background.
  EXPECT_EQ(BackPixel(249, 174)[0], 10);
  EXPECT_EQ(BackPixel(149, 125)[0], 0);
  const TRenderRects r = view_.GetRenderRectangles();
  EXPECT_EQ(r.xDst, 150);
  EXPECT_EQ(r.dyDst, 50);

  int calls = 0;
  // The hook runs after the picture and background are composed; otherwise its 77 would be painted
  // over.
  view_.OnDrawBackBuffer = [&] {
    ++calls;
    view_.BackBuffer().GetScanLine(0)[0] = 77;
  };
  view_.Update();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(BackPixel(0, 0)[0], 77);
  // A repaint that changes nothing composes nothing.
  view_.viewport()->repaint();
  EXPECT_EQ(calls, 1);
  // A new zoom does need a new composition, and exactly one by the end of the repaint.
  view_.SetZoom(200);
  view_.viewport()->repaint();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(view_.GetRenderRectangles().dxDst, 200);
}

TEST_F(ImageViewTest, APaintLockKeepsTheLastPictureUntilItsEnd) {
  SetPhoto(100, 50);
  const uint64_t composed = view_.ComposeCount();
  view_.LockPaint();
  view_.LockUpdate();
  view_.SetZoom(300);
  view_.viewport()->repaint();
  EXPECT_EQ(view_.ComposeCount(), composed);
  EXPECT_EQ(view_.UnlockUpdate(), 0);
  EXPECT_EQ(view_.ComposeCount(), composed);  // painting is still locked
  // Releasing the last lock composes without a repaint being asked for, and with the zoom set in
  // the meantime: 100 pixels at 300 % are 300 wide.
  view_.UnlockPaint();
  EXPECT_GT(view_.ComposeCount(), composed);
  EXPECT_EQ(view_.GetRenderRectangles().dxDst, 300);
}

TEST_F(ImageViewTest, ZoomEventsMayChangeTheStep) {
  SetPhoto(100, 50);
  view_.SetZoom(5000);
  double seen = 0;
  // The hook gets the proposed step, 5000 * 1.25 = 6250, by reference, and what it leaves there
  // becomes the zoom.
  view_.OnZoomIn = [&](double& zoom) {
    seen = zoom;
    zoom = 2000;
  };
  view_.ZoomIn();
  EXPECT_DOUBLE_EQ(seen, 6250);
  EXPECT_DOUBLE_EQ(view_.Zoom(), 2000);
  // 400 / 100 allows 400 % and 300 / 50 allows 600 %; the smaller one fits.
  view_.Fit();
  EXPECT_DOUBLE_EQ(view_.Zoom(), 400);
}

TEST_F(ImageViewTest, TheCrossDissolveRunsForItsDurationAndEnds) {
  SetPhoto(100, 50);
  // Must come before the second photo, while the view still holds the picture to dissolve from.
  view_.PrepareTransition();
  SetPhoto(60, 60);
  view_.RunTransition(pxtCrossDissolve, 200);
  EXPECT_TRUE(view_.TransitionRunning());
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(SpinUntil([&] { return !view_.TransitionRunning(); }));
  // The clock starts after the transition does, so it may read a little less than the full 200 ms.
  EXPECT_GE(clock.elapsed(), 180);
  view_.RunTransition(pxtCrossDissolve, 200);  // nothing prepared: no transition
  EXPECT_FALSE(view_.TransitionRunning());
}

// Layers sit on the photo's pixels, are found only where they are not transparent, and
// follow the mouse in photo pixels at any zoom.
TEST_F(ImageViewTest, LayersAreHitWhereOpaqueAndDraggedInPhotoPixels) {
  SetPhoto(200, 150);
  view_.SetZoom(200);  // 400 x 300: fills the view
  // Index 0 is not an added layer: a miss below answers 0, and one layer is still counted after
  // this one is removed.
  const int layer = view_.LayersAdd();
  TPxLayer& l = view_.Layer(layer);
  l.Bitmap().Allocate(20, 10, px24RGB);
  l.Bitmap().Fill(0x0000FF);
  l.Bitmap().AlphaChannel().Fill(0xFFFFFF);
  // Both corners belong to the rectangle: columns 10 to 19 of 20, rows 0 to 9 of 10.
  l.Bitmap().AlphaChannel().FillRect(10, 0, 19, 9, 0);  // right half transparent
  l.PosX = 50;
  l.PosY = 40;
  view_.Update();
  EXPECT_EQ(view_.FindLayerAt(110, 90), layer);  // photo (55, 45): opaque half
  EXPECT_EQ(view_.FindLayerAt(130, 90), 0);      // photo (65, 45): transparent half
  EXPECT_EQ(BackPixel(110, 90)[2], 255);         // the layer is drawn into the back buffer
  l.Selectable = false;
  EXPECT_EQ(view_.FindLayerAt(110, 90), 0);
  l.Selectable = true;

  std::vector<TPxLayerEvent> events;
  view_.OnLayerNotify = [&](int index, TPxLayerEvent e) {
    EXPECT_EQ(index, layer);
    events.push_back(e);
  };
  // With the added layer not current, the press itself has to select it, which puts pxlSelected
  // first among the events.
  view_.SetLayersCurrent(0);
  QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, QPoint(110, 90));
  // Built by hand to state the buttons exactly: no button changes with this event, but the left
  // one is held down, as in a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(150, 110), view_.viewport()->mapToGlobal(QPointF(150, 110)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view_.viewport(), &move);
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, QPoint(150, 110));
  EXPECT_EQ(view_.LayersCurrent(), layer);
  EXPECT_EQ(l.PosX, 70);  // 40 screen pixels at 200 %
  EXPECT_EQ(l.PosY, 50);
  // The number of moving events is left open. The check is an ASSERT because the indexing below
  // needs the elements.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), pxlSelected);
  EXPECT_EQ(events[1], pxlMoving);
  EXPECT_EQ(events.back(), pxlMoved);

  view_.LayersRemove(layer);
  EXPECT_EQ(view_.LayersCount(), 1);
  EXPECT_EQ(view_.LayersCurrent(), 0);
}

TEST_F(ImageViewTest, DraggingScrollsWhenTheMouseScrolls) {
  SetPhoto(200, 150);
  view_.SetZoom(400);  // 800 x 600 in a 400 x 300 view
  view_.SetViewXY(0, 0);
  view_.SetMouseInteract({miScroll});
  QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, QPoint(200, 200));
  QMouseEvent move(QEvent::MouseMove, QPointF(150, 180), view_.viewport()->mapToGlobal(QPointF(150, 180)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view_.viewport(), &move);
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, QPoint(150, 180));
  // The picture follows the mouse, so moving left by 200 - 150 = 50 raises ViewX by 50. The scroll
  // position counts screen pixels, so the 400 % zoom does not enter.
  EXPECT_EQ(view_.ViewX(), 50);
  EXPECT_EQ(view_.ViewY(), 20);
}

// An asynchronous load reaches the view's events on the GUI thread, progress before the end.
TEST_F(ImageViewTest, AsynchronousLoadsReportThroughPostedMessages) {
  bwtest::TempDir dir;
  const std::string file = dir.file("p.png");
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 64x48 gradient:red-blue " + file).exit_code, 0);
  std::vector<int> progress;
  bool finished = false;
  // The test body runs on the GUI thread, so its id is the one both handlers must see.
  const auto gui = std::this_thread::get_id();
  view_.OnProgress = [&](Integer per) {
    EXPECT_EQ(std::this_thread::get_id(), gui);
    EXPECT_FALSE(finished);
    progress.push_back(per);
  };
  view_.OnFinishWork = [&] {
    EXPECT_EQ(std::this_thread::get_id(), gui);
    finished = true;
  };
  // The handlers are set before the load starts, so no report is missed; they are called while
  // SpinUntil turns the loop.
  view_.IO().SetAsyncMode(true);
  view_.IO().LoadFromFile(file);
  ASSERT_TRUE(SpinUntil([&] { return finished; }));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);
  EXPECT_EQ(view_.PxBitmap().Width(), 64);
  EXPECT_EQ(view_.PxBitmap().Height(), 48);
}

}  // namespace
