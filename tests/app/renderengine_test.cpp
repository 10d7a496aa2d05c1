// The live preview against a save thread's way of applying the same adjustments to the
// real pixels: at 100 % the previewed picture is the saved one, pixel for pixel, whether the
// picture fits in the view (only its rectangle is processed, the margins stay black) or
// fills it (the back buffer itself is processed).
#include "app/renderengine.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstring>

#include "app/renderadjustments.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/image_proc.h"
#include "ui/imageview.h"

namespace {

TPxBitmap Photo(int w, int h) {
  TPxBitmap b(w, h, px24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Byte* p = b.GetScanLine(y) + 3 * x;
      p[0] = Byte((x * 7 + y * 3) % 256);
      p[1] = Byte((x * y) % 256);
      p[2] = Byte(255 - (x * 5) % 256);
    }
  return b;
}

TRenderOptions EverySlider() {
  TRenderOptions o;
  o.Gamma = 1.3;
  o.Brightness = 15;
  o.Contrast = -20;
  o.RChannel = 12;
  o.GChannel = -7;
  o.BChannel = 30;
  o.Temperature = 4500;
  o.Tint = 40;
  o.Saturation = 25;
  o.Luminance = -5;
  o.Sharpness = 6;
  return o;
}

class RenderEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.resize(300, 200);
    view_.SetScrollBars(pxsbNone);
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    engine_ = std::make_unique<TRenderEngine>(&view_);
  }
  void TearDown() override { engine_.reset(); }

  TPxImageView view_;
  std::unique_ptr<TRenderEngine> engine_;
};

TEST_F(RenderEngineTest, APictureInsideTheViewIsPreviewedAsItWillBeSaved) {
  const TPxBitmap photo = Photo(120, 90);
  view_.PxBitmap() = photo;
  view_.SetZoom(100);
  engine_->RenderOptions = EverySlider();
  view_.Update();

  // The save thread's road: the loaded picture in 24 bits, the same operations in order.
  TPxBitmap saved = photo;
  TPxImageProc proc(&saved);
  ApplyAdjustments(proc, engine_->RenderOptions);

  const TRenderRects r = view_.GetRenderRectangles();
  ASSERT_EQ(r.dxDst, 120);
  ASSERT_EQ(r.dyDst, 90);
  const TPxBitmap& back = view_.BackBuffer();
  for (int y = 0; y < 90; ++y)
    ASSERT_EQ(0, std::memcmp(back.GetScanLine(r.yDst + y) + 3 * r.xDst, saved.GetScanLine(y), 120 * 3)) << "row " << y;
  // The margins keep the black background, even with brightness and a warm light.
  for (int x : {0, r.xDst - 1, r.xDst + 120, 299})
    for (int c = 0; c < 3; ++c) EXPECT_EQ(back.GetScanLine(r.yDst + 10)[3 * x + c], 0) << "x " << x;
  // The photo itself is untouched.
  EXPECT_EQ(0, std::memcmp(view_.PxBitmap().GetScanLine(45), photo.GetScanLine(45), 120 * 3));
}

TEST_F(RenderEngineTest, APictureFillingTheViewIsProcessedInTheBackBuffer) {
  view_.PxBitmap() = Photo(600, 400);
  view_.SetZoom(100);
  view_.SetViewXY(100, 50);
  view_.Update();
  const TPxBitmap plain = view_.BackBuffer();
  // Point operations only: sharpening would also read pixels beyond the view's edge.
  TRenderOptions o = EverySlider();
  o.Sharpness = 0;
  engine_->RenderOptions = o;
  view_.Update();
  TPxBitmap expected = plain;
  TPxImageProc proc(&expected);
  ApplyAdjustments(proc, o);
  for (int y = 0; y < 200; ++y)
    ASSERT_EQ(0, std::memcmp(view_.BackBuffer().GetScanLine(y), expected.GetScanLine(y), 300 * 3)) << "row " << y;
}

// Neutral sliders leave the back buffer as the view drew it; one changed slider runs alone.
TEST_F(RenderEngineTest, NeutralValuesLeaveTheBackBufferAlone) {
  const TPxBitmap photo = Photo(120, 90);
  view_.PxBitmap() = photo;
  view_.SetZoom(100);
  view_.Update();
  const TRenderRects r = view_.GetRenderRectangles();
  for (int y = 0; y < 90; ++y)
    ASSERT_EQ(0, std::memcmp(view_.BackBuffer().GetScanLine(r.yDst + y) + 3 * r.xDst, photo.GetScanLine(y), 120 * 3));
  EXPECT_TRUE(PreviewIsNeutral(engine_->RenderOptions));

  engine_->RenderOptions.Temperature = 3000;
  engine_->RenderOptions.RotationAngle = 90;  // no part of the preview
  engine_->RenderOptions.AutoEnhance = true;
  view_.Update();
  TPxBitmap warm = photo;
  TPxImageProc(&warm).AdjustTemperature(3000);
  for (int y = 0; y < 90; ++y)
    ASSERT_EQ(0, std::memcmp(view_.BackBuffer().GetScanLine(r.yDst + y) + 3 * r.xDst, warm.GetScanLine(y), 120 * 3));
}

TEST_F(RenderEngineTest, SetDefaultsRestoresTheNeutralValuesAndTurnsTheButtonsOff) {
  std::vector<bool> shown;
  engine_->ShowImageEditButtons = [&](bool state) { shown.push_back(state); };
  engine_->RenderOptions = EverySlider();
  engine_->SetDefaults();
  EXPECT_EQ(engine_->RenderOptions, TRenderOptions{});
  EXPECT_EQ(engine_->RenderOptions, engine_->DefaultRender);
  EXPECT_EQ(shown, std::vector<bool>{false});
}

// Each slider's step runs with its own arguments only, in the shared order: saturation goes
// to the hue-saturation-luminance step (with luminance 0), never to brightness and contrast.
TEST(RenderAdjustments, EachSliderRunsItsStepWithItsArguments) {
  const TPxBitmap photo = Photo(40, 30);
  const auto with = [](const std::function<void(TRenderOptions&)>& set) {
    TRenderOptions o;
    set(o);
    return o;
  };
  const struct {
    const char* name;
    TRenderOptions options;
    std::function<void(TPxImageProc&)> direct;
  } cases[] = {
      {"saturation", with([](TRenderOptions& o) { o.Saturation = 30; }), [](TPxImageProc& p) { p.HSLvar(0, 30, 0); }},
      {"brightness and saturation", with([](TRenderOptions& o) { o.Brightness = 20, o.Saturation = -40; }),
       [](TPxImageProc& p) {
         p.AdjustBrightnessContrastSaturation(20, 0, 0);
         p.HSLvar(0, -40, 0);
       }},
      {"temperature", with([](TRenderOptions& o) { o.Temperature = 3000; }),
       [](TPxImageProc& p) { p.AdjustTemperature(3000); }},
      {"one channel", with([](TRenderOptions& o) { o.BChannel = -25; }),
       [](TPxImageProc& p) { p.IntensityRGBAll(0, 0, -25); }},
      {"gamma, tint and sharpness", with([](TRenderOptions& o) { o.Sharpness = 3, o.Tint = -50, o.Gamma = 0.7; }),
       [](TPxImageProc& p) {
         p.GammaCorrect(0.7);
         p.AdjustTint(-50);
         p.Sharpen(3, 4);
       }},
      {"luminance then sharpness after temperature",
       with([](TRenderOptions& o) { o.Luminance = 10, o.Temperature = 9000, o.Sharpness = 2; }),
       [](TPxImageProc& p) {
         p.AdjustTemperature(9000);
         p.HSLvar(0, 0, 10);
         p.Sharpen(2, 4);
       }},
  };
  for (const auto& c : cases) {
    TPxBitmap a = photo, b = photo;
    TPxImageProc pa(&a), pb(&b);
    ApplyAdjustments(pa, c.options);
    c.direct(pb);
    for (int y = 0; y < 30; ++y) ASSERT_EQ(0, std::memcmp(a.GetScanLine(y), b.GetScanLine(y), 40 * 3)) << c.name;
  }
}

// The one-shot effects with the viewer's constants.
TEST(RenderEffect, EachEffectRunsItsOperationAndOthersNothing) {
  const TPxBitmap photo = Photo(40, 30);
  const struct {
    TRenderEffect effect;
    std::function<void(TPxImageProc&)> direct;
  } cases[] = {
      {reAutoEn, [](TPxImageProc& p) { p.AutoImageEnhance1(60, 20, 25, 2); }},
      {reAutoWB, [](TPxImageProc& p) { p.WhiteBalance_GrayWorld(); }},
      {reBW, [](TPxImageProc& p) { p.ConvertToGray(); }},
      {reSepia, [](TPxImageProc& p) { p.Colorize(40, 50, 1.1); }},
      {reGamma, [](TPxImageProc&) {}},
      {reNone, [](TPxImageProc&) {}},
  };
  for (const auto& c : cases) {
    TPxBitmap a = photo, b = photo;
    TPxImageProc pa(&a), pb(&b);
    ApplyRenderEffect(pa, c.effect);
    c.direct(pb);
    for (int y = 0; y < 30; ++y) ASSERT_EQ(0, std::memcmp(a.GetScanLine(y), b.GetScanLine(y), 40 * 3)) << int(c.effect);
  }
}

}  // namespace
