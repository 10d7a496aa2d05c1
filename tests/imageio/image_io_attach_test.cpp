// The I/O object's container and what it is attached to.
#include <gtest/gtest.h>

#include "imageio/io/image_io.h"
#include "tests/imageio/image_io_fake_view.h"

namespace {

TEST(ImageIOAttach, NewObjectWorksAloneOnAnEmptyContainerWithDefaults) {
  TPxImageIO io;
  ASSERT_NE(io.PxBitmap(), nullptr);
  EXPECT_TRUE(io.PxBitmapCreated());
  EXPECT_TRUE(io.PxBitmap()->IsEmpty());
  EXPECT_EQ(io.AttachedPxImage(), nullptr);
  EXPECT_EQ(io.Background(), 0u);
  EXPECT_FALSE(io.Aborting());
  EXPECT_FALSE(io.AsyncMode());
  EXPECT_FALSE(io.StreamHeaders());
  EXPECT_FALSE(io.AutoAdjustDPI());
  EXPECT_FALSE(io.FilteredAdjustDPI());
  EXPECT_FALSE(io.ChangeBackground());
  EXPECT_EQ(io.AsyncRunning(), 0);
  // A resolution is present before anything is loaded: a new object's parameters start at 300.
  EXPECT_EQ(io.Params().DpiX(), 300);
  // The parameters hold a pointer back to the object they belong to.
  EXPECT_EQ(io.Params().PxImageIO(), &io);
  io.SetNativePixelFormat(true);
  EXPECT_TRUE(io.Params().IsNativePixelFormat);
}

TEST(ImageIOAttach, CallersContainerIsUsedAndNeverFreed) {
  // Declared outside the inner block so that it outlives the I/O object; if that object freed it
  // as well, the read of its width after the block would touch freed memory.
  auto caller = std::make_unique<TPxBitmap>(4, 3, px8g);
  {
    auto io = TPxImageIO::CreateFromBitmap(caller.get());
    EXPECT_EQ(io->PxBitmap(), caller.get());
    EXPECT_FALSE(io->PxBitmapCreated());
    // The object's own container handed back to it must not be freed under its feet.
    TPxImageIO alone;
    TPxBitmap* own = alone.PxBitmap();
    alone.SetPxBitmap(own);
    EXPECT_EQ(alone.PxBitmap(), own);
    EXPECT_TRUE(alone.PxBitmapCreated());
  }
  EXPECT_EQ(caller->Width(), 4);  // still alive and intact after the object went
}

// With no view to fall back on, nil really leaves the object without a container, whereas
// detaching a view gives it a new empty one.
TEST(ImageIOAttach, NilWithNothingElseAttachedLeavesNoContainer) {
  TPxImageIO io;
  io.SetAttachedPxBitmap(nullptr);
  EXPECT_EQ(io.PxBitmap(), nullptr);
  int finished = 0;
  io.OnFinishWork = [&](void*) { ++finished; };
  // Without a container neither call may crash or stay silent: the load and the save each raise
  // the end of work once, hence the count of 2, and the abort flag is set.
  io.LoadFromFile("/nonexistent/x.bwfk");
  io.SaveToFile("/nonexistent/x.bwfk");
  EXPECT_EQ(finished, 2);
  EXPECT_TRUE(io.Aborting());
}

TEST(ImageIOAttach, ViewLendsItsContainerAndResolution) {
  TTestDispatcher dispatcher;
  TFakeView view(dispatcher);
  TPxImageIO io;
  io.SetAttachedPxImage(&view);
  EXPECT_EQ(io.PxBitmap(), &view.Bitmap);
  EXPECT_FALSE(io.PxBitmapCreated());
  EXPECT_EQ(view.BitmapChangeListeners(), 1u);

  io.Params().SetDpiX(150);
  EXPECT_EQ(view.DpiX, 150);  // the parameter setter reaches the view

  // Both values are set before the switch because the object takes the view's resolution when it
  // is told of the new container; 96 and 48 differ so that mixed-up axes would show.
  view.DpiX = 96;
  view.DpiY = 48;
  view.SwitchBitmap();
  EXPECT_EQ(io.PxBitmap(), &view.Second);
  EXPECT_EQ(io.Params().DpiX(), 96);
  EXPECT_EQ(io.Params().DpiY(), 48);

  // Nil keeps the view and its container but withdraws the change registration.
  io.SetAttachedPxBitmap(nullptr);
  EXPECT_EQ(io.AttachedPxImage(), &view);
  EXPECT_EQ(io.PxBitmap(), &view.Second);
  EXPECT_EQ(view.BitmapChangeListeners(), 0u);

  // The registration for the view's end outlasts the nil container above and is withdrawn only
  // here, when the view itself is detached.
  io.SetAttachedPxImage(nullptr);
  EXPECT_TRUE(io.PxBitmapCreated());
  EXPECT_TRUE(io.PxBitmap()->IsEmpty());
  EXPECT_EQ(view.FreeListeners(), 0u);
}

TEST(ImageIOAttach, ViewWithoutContainerGetsAnOwnOne) {
  TTestDispatcher dispatcher;
  TFakeView view(dispatcher);
  view.HasBitmap = false;
  TPxImageIO io;
  io.SetAttachedPxImage(&view);
  EXPECT_TRUE(io.PxBitmapCreated());
  ASSERT_NE(io.PxBitmap(), nullptr);
}

TEST(ImageIOAttach, DestroyedViewLeavesTheObjectWorkingAlone) {
  TTestDispatcher dispatcher;
  TPxImageIO io;
  {
    TFakeView view(dispatcher);
    io.SetAttachedPxImage(&view);
    // Nil with a view withdraws the change registration; the view's end must still be seen.
    io.SetAttachedPxBitmap(nullptr);
  }
  EXPECT_EQ(io.AttachedPxImage(), nullptr);
  ASSERT_NE(io.PxBitmap(), nullptr);
  EXPECT_TRUE(io.PxBitmapCreated());
  // Allocating writes to the container, so a pointer left over from the destroyed view's bitmap
  // would be caught here, not just a null one.
  io.PxBitmap()->Allocate(2, 2, px24RGB);  // the container is a live one
}

TEST(ImageIOAttach, DestroyedObjectLeavesNothingRegisteredWithTheView) {
  TTestDispatcher dispatcher;
  TFakeView view(dispatcher);
  {
    // The object goes first and the view lives on; a registration left behind would have the view
    // call into a destroyed object.
    TPxImageIO io;
    io.SetAttachedPxImage(&view);
  }
  EXPECT_EQ(view.BitmapChangeListeners(), 0u);
  EXPECT_EQ(view.FreeListeners(), 0u);
}

// One row of the background rule. The view is created in each case, even when it is not attached,
// so expected_view also shows that an unattached view keeps its colour.
struct BackgroundCase {
  bool view;
  bool thumbnail_grid;
  bool change_background;
  TColor expected_object;  // what Background answers after setting 0xABCDEF
  TColor expected_view;
};

class ImageIOBackground : public testing::TestWithParam<BackgroundCase> {};

TEST_P(ImageIOBackground, FollowsTheViewOnlyWhereAllowed) {
  const BackgroundCase& c = GetParam();
  TTestDispatcher dispatcher;
  TFakeView view(dispatcher);
  view.ThumbnailGrid = c.thumbnail_grid;
  TPxImageIO io;
  if (c.view) io.SetAttachedPxImage(&view);
  io.SetChangeBackground(c.change_background);
  io.SetBackground(0xABCDEF);
  EXPECT_EQ(io.Background(), c.expected_object);
  EXPECT_EQ(view.BackgroundColor, c.expected_view);
}

// 0x102030 is the view's starting colour. Alone, the object keeps its own 0xABCDEF; attached, it
// answers with the view's colour, and setting changes that only when change_background is true and
// the view is not a thumbnail grid.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageIOBackground,
    testing::Values(BackgroundCase{false, false, false, 0xABCDEF, 0x102030},
                    BackgroundCase{true, false, false, 0x102030, 0x102030},
                    BackgroundCase{true, false, true, 0xABCDEF, 0xABCDEF},
                    BackgroundCase{true, true, true, 0x102030, 0x102030}));

TEST(ImageIOAttach, ResolutionGoesToImageViewsButNotToThumbnailGrids) {
  TTestDispatcher dispatcher;
  TFakeView view(dispatcher), grid(dispatcher);
  grid.ThumbnailGrid = true;
  TPxImageIO io, gridIO;
  io.SetAttachedPxImage(&view);
  gridIO.SetAttachedPxImage(&grid);
  // The fields are written directly, since the setters already reach the view; this way only
  // SyncViewDpi can carry 123 and 45 over.
  io.Params().fDpiX = 123;
  io.Params().fDpiY = 45;
  gridIO.Params().fDpiX = 123;
  io.SyncViewDpi();
  gridIO.SyncViewDpi();
  EXPECT_EQ(view.DpiX, 123);
  EXPECT_EQ(view.DpiY, 45);
  // The grid keeps its 72 although its object's parameters hold 123.
  EXPECT_EQ(grid.DpiX, 72);
}

}  // namespace
