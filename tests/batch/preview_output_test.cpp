// Preview equals output: the viewer's composed picture at 100 % (the photo with its one-shot
// effects and its rotation, the watermark layers over it, the live preview's adjustments
// over both) is, pixel for pixel, what the save engine writes for the same photo as PNG.
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>

#include "app/renderengine.h"
#include "app/watermarkdefaults.h"
#include "batch/renderthread.h"
#include "batch/saveengine.h"
#include "batch/watermark.h"
#include "imageio/io/image_io.h"
#include "platform/pximage/image_proc.h"
#include "ui/imageview.h"
#include "tests/app/config_folder.h"
#include "tests/batch/batch_test_support.h"

namespace {

TPxBitmap Photo(int w, int h) {
  TPxBitmap b(w, h, px24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Byte* p = static_cast<Byte*>(b.GetScanLine(y)) + 3 * x;
      p[0] = Byte((x * 7 + y * 3) % 256);
      p[1] = Byte((x * y) % 256);
      p[2] = Byte(255 - (x * 5) % 256);
    }
  return b;
}

TWatermarksArray Template() {
  TWatermarkOptions text{};
  DefaultWatermarkOptions(wtText, text);
  text.Text = "Brackwater";
  text.TextFont.Name = "DejaVu Sans";
  text.TextFont.Size = 22;
  text.TextFont.Color = TColor(0x20E0F0);
  text.PositionZone = wpRightBottom;
  text.PosX = 6;
  text.PosY = 9;
  text.TextOpasity = 200;
  text.Shadow = true;
  text.SOffsetX = 2;
  text.SOffsetY = 3;
  text.SOpasity = 160;
  text.SBlur = 20;
  TWatermarkOptions lines{};
  DefaultWatermarkOptions(wtLines, lines);
  lines.LinesColor = TColor(0xFF3000);
  lines.LinesOpasity = 120;
  lines.LinesThickness = 6;
  lines.LinesAngle = 10;
  return {lines, text};
}

TEST(PreviewEqualsOutput, TheViewersPictureAt100PercentIsTheSavedPng) {
  bwtest::ConfigFolder config;
  bwtest::TempDir dir;
  const TPxBitmap photo = Photo(180, 120);
  {
    TPxBitmap copy = photo;
    auto io = TPxImageIO::CreateFromBitmap(&copy);
    io->SaveToFile(dir.file("photo.png"));
    ASSERT_FALSE(io->Aborting());
  }
  TRenderOptions o;
  o.AutoWB = true;
  o.ImageEffect = pxSepia;
  o.RotationAngle = 90;
  o.Gamma = 1.2;
  o.Brightness = 10;
  o.Contrast = 15;
  o.Saturation = -20;
  o.Temperature = 5200;
  o.Tint = 12;
  o.Sharpness = 3;
  const TWatermarksArray marks = Template();

  // The viewer: the photo in layer 0, its one-shot effects applied there by the effect
  // thread, turned left as the viewer's button turns it, the template's layers over it.
  TPxImageView view;
  view.resize(400, 400);
  view.SetScrollBars(pxsbNone);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.PxBitmap() = photo;
  std::atomic<Integer> progress{0};
  bool done = false;
  TRenderThread effects(&view.PxBitmap(), {reAutoWB, reSepia}, &progress, [&](bool d) { done |= d; });
  effects.Start();
  ASSERT_TRUE(bwtest::PumpUntil([&] { return done; }));
  effects.WaitFor();
  TPxImageProc(&view.PxBitmap()).Rotate(90, false, pxrFast, TColor(-1));
  const TWatermarkSize size{view.PxBitmap().Width(), view.PxBitmap().Height()};
  const int lines_layer = view.LayersAdd();
  TWatermark lines(lines_layer, marks[0], size, &view.Layer(lines_layer));
  const int shadow_layer = view.LayersAdd();
  const int text_layer = view.LayersAdd();
  TWatermark text(text_layer, shadow_layer, marks[1], size, &view.Layer(text_layer), &view.Layer(shadow_layer));
  TRenderEngine preview(&view);
  preview.RenderOptions = o;
  view.SetZoom(100);
  view.Update();
  const TRenderRects r = view.GetRenderRectangles();
  ASSERT_EQ(r.dxDst, 120);
  ASSERT_EQ(r.dyDst, 180);
  TPxBitmap shown(120, 180, px24RGB);
  for (int y = 0; y < 180; ++y)
    std::memcpy(shown.GetScanLine(y), static_cast<const Byte*>(view.BackBuffer().GetScanLine(r.yDst + y)) + 3 * r.xDst, 120 * 3);

  // The engine: the viewer's Apply over the file itself.
  TSaveEngine* engine = TSaveEngine::GetSave();
  std::atomic<Integer> saved_progress{0};
  std::atomic<bool> cancel{false};
  engine->SetHandles(&saved_progress, &cancel);
  engine->SaveFile(dir.file("photo.png"), o, true, marks);
  ASSERT_TRUE(bwtest::PumpUntil([&] { return !engine->Running(); }));
  EXPECT_TRUE(engine->Failures().empty());
  TSaveEngine::FreeSave();

  TPxBitmap saved;
  auto io = TPxImageIO::CreateFromBitmap(&saved);
  io->LoadFromFile(dir.file("photo.png"));
  ASSERT_FALSE(io->Aborting());
  saved.SetPixelFormat(px24RGB);
  EXPECT_EQ(bwtest::CountDifferentBytes(shown, saved), 0);
  // The picture is not the plain photo: every step left its mark.
  TPxBitmap plain = photo;
  TPxImageProc(&plain).Rotate(90, false, pxrFast, TColor(-1));
  EXPECT_GT(bwtest::CountDifferentBytes(plain, saved), 120 * 180);
}

}  // namespace
