/*
 * Drives a template through the view, list, combo box and options window a user would touch, then
 * checks that all of them agree. The fixture owns those widgets and hands their addresses to the
 * template each test builds. Control runs both ways: adding, selecting and deleting change layers,
 * rows and window, while window controls and layer notices change the selected or moved watermark.
 * Layer 0 is the photo and the watermarks' layers stack above it in the order they were added, so
 * a deletion shifts the later ones down.
 */
#include "batch/watermark_template.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QFontComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include "batch/watermark_file.h"
#include "imageio/io/image_io.h"
#include "batch/woptionsform.h"
#include "ui/imageview.h"
#include "tests/support/test_support.h"

namespace {

class WatermarkTemplateTest : public ::testing::Test {
 protected:
  WatermarkTemplateTest() {
    // The tests count positions from this 1000 x 800 photo, so their expected numbers depend on
    // its size.
    view.PxBitmap().Allocate(1000, 800, px24RGB);
    view.PxBitmap().Fill(0x808080);
    // The template gets pointers to the fixture's members. Each test keeps its template as a local
    // of the test body, so it is gone before the widgets are.
    controls = {&view, &list, &box, &form, {}};
  }
  // Text watermarks in DejaVu Sans, so their sizes do not change with the machine.
  TWatermarkOptions Text(const std::string& text) {
    TWatermarkOptions o{};
    o.WatermarkType = wtText;
    o.PositionZone = wpLeftTop;
    o.Text = text;
    o.TextFont = {"DejaVu Sans", 30, 0xFFFFFF, {}};
    o.TextOpasity = 256;
    o.Shadow = true;
    o.SOpasity = 100;
    return o;
  }
  // Each watermark keeps both an index and a pointer for its layers. Comparing addresses shows
  // that the two still name the same layer after others were removed, which comparing layer
  // contents would not. Only text watermarks are asked for a shadow layer.
  void ExpectIndexesMatchLayers(TWatermarkTemplate& t) {
    for (int i = 0; i < t.WatermarksCount(); ++i) {
      TWatermark& w = t.Watermark(i);
      EXPECT_EQ(&view.Layer(w.MainLayerIndex()), w.MainLayer()) << i;
      if (w.WatermarkType() == wtText) EXPECT_EQ(&view.Layer(w.ShadowLayerIndex()), w.ShadowLayer()) << i;
    }
  }
  TPxImageView view;
  QListWidget list;
  QComboBox box;
  TWOptionsForm form;
  TVisualWatermarksControls controls;
};

TEST_F(WatermarkTemplateTest, AddingMakesLayersRowsAndSelectsTheLast) {
  view.LayersAdd();  // a layer of a former template goes
  TWatermarkTemplate t(controls);
  EXPECT_EQ(view.LayersCount(), 1);
  t.AddWatermark(Text("Photo"));
  t.AddWatermark(wtLogo);
  t.AddWatermark(wtLines);
  // The photo, two layers for the text, and one each for the logo and the lines: 1 + 2 + 1 + 1 =
  // 5.
  EXPECT_EQ(view.LayersCount(), 5);
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.item(0)->text(), "Photo");
  EXPECT_EQ(list.item(1)->text(), "[No Image File]");
  EXPECT_EQ(list.item(2)->text(), "Lines");
  EXPECT_EQ(list.currentRow(), 2);
  EXPECT_EQ(t.Selected, 2);
  EXPECT_EQ(form.FormType, wtLines);
  EXPECT_TRUE(form.isVisible());
  // Text: shadow below main, neither shows a box, the shadow cannot be picked.
  EXPECT_EQ(t.Watermark(0).ShadowLayerIndex(), 1);
  EXPECT_EQ(t.Watermark(0).MainLayerIndex(), 2);
  EXPECT_FALSE(view.Layer(1).Selectable);
  EXPECT_TRUE(view.Layer(2).Selectable);
  EXPECT_FALSE(view.Layer(2).VisibleBox);
  // Layer 3 is the logo and can be picked with the mouse. Layer 4, the lines, cannot.
  EXPECT_TRUE(view.Layer(3).Selectable);
  EXPECT_FALSE(view.Layer(4).Selectable);
  ExpectIndexesMatchLayers(t);
}

TEST_F(WatermarkTemplateTest, DeletingKeepsTheLaterWatermarksOnTheirLayers) {
  TWatermarkTemplate t(controls);
  t.AddWatermark(Text("First"));
  t.AddWatermark(Text("Second"));
  t.AddWatermark(wtLines);
  // Deleting the first text takes layers 1 and 2 away, so the second text moves from 3 and 4 to 1
  // and 2, and the lines move from 5 to 3. Four layers remain, counting the photo.
  t.SelectWatermark(0);
  t.DeleteCurrentWatermark();
  ASSERT_EQ(t.WatermarksCount(), 2);
  EXPECT_EQ(view.LayersCount(), 4);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.item(0)->text(), "Second");
  ExpectIndexesMatchLayers(t);
  // The view's notice for the second text's layer reaches that watermark.
  TWatermark& second = t.Watermark(0);
  // A left edge at 700 lies right of the centre line at 500, so the zone becomes a right one. The
  // top edge at 20 keeps it a top zone with an offset of 20. A stale index would send the notice
  // to another watermark, or to none.
  second.MainLayer()->PosX = 700;
  second.MainLayer()->PosY = 20;
  t.LayerNotify(second.MainLayerIndex(), pxlMoving);
  EXPECT_EQ(second.Position(), wpRightTop);
  EXPECT_EQ(second.PosY(), 20);
  // The selection is on the last remaining watermark, not on the one that moved into the deleted
  // place. The two deletes that follow have no select between them, so each relies on the one
  // before leaving something selected.
  EXPECT_EQ(t.Selected, 1);
  t.DeleteCurrentWatermark();
  t.DeleteCurrentWatermark();
  EXPECT_EQ(t.WatermarksCount(), 0);
  EXPECT_EQ(view.LayersCount(), 1);
  t.DeleteCurrentWatermark();  // nothing left: nothing happens
  EXPECT_EQ(list.count(), 0);
}

// Changes are found by comparing the watermarks with a snapshot, which a successful save renews.
TEST_F(WatermarkTemplateTest, TheChangeSnapshot) {
  bwtest::TempDir dir;
  TWatermarkTemplate t(controls);
  EXPECT_FALSE(t.CheckForChanges());
  t.AddWatermark(Text("Photo"));
  EXPECT_TRUE(t.CheckForChanges());
  ASSERT_TRUE(t.SaveToFile(dir.file("one.bwt")));
  EXPECT_FALSE(t.CheckForChanges());
  form.WOpasityBar->setValue(100);
  EXPECT_TRUE(t.CheckForChanges());
  // Going back to 256, the value that was saved, makes the template unchanged again. A flag raised
  // on each edit would fail here.
  form.WOpasityBar->setValue(256);
  EXPECT_FALSE(t.CheckForChanges());
  t.AddWatermark(wtLines);
  EXPECT_TRUE(t.CheckForChanges());
  ASSERT_TRUE(t.SaveToFile(dir.file("one.bwt")));
  EXPECT_FALSE(t.CheckForChanges());
  // A failed save keeps the snapshot.
  t.DeleteCurrentWatermark();
  // A directory already holds this name, so no file can be written under it.
  std::filesystem::create_directory(dir.file("taken.bwt"));
  EXPECT_FALSE(t.SaveToFile(dir.file("taken.bwt")));
  EXPECT_TRUE(t.CheckForChanges());

  // The deletion above was never saved, so the file still holds both the text and the lines.
  const TWatermarksArray read = ReadWatermarksFile(dir.file("one.bwt"));
  // This template takes over the same view and window, and the first one must not be used after
  // it. The first still had its text's two layers. If they were not dropped, the count below would
  // be 1 + 2 + 3 = 6 instead of 4.
  TWatermarkTemplate again(controls, dir.file("one.bwt"), read);
  EXPECT_EQ(again.TemplateName(), "one.bwt");
  EXPECT_EQ(again.WatermarksCount(), 2);
  EXPECT_EQ(again.Selected, 1);
  EXPECT_FALSE(again.CheckForChanges());
  EXPECT_EQ(view.LayersCount(), 4);
}

// Filling the window sets its controls, and their signals are the same ones that a user's edit
// sends. Comparing the whole array before and after shows that none of them wrote back into a
// watermark.
TEST_F(WatermarkTemplateTest, SelectingFillsTheWindowWithoutChangingTheWatermark) {
  TWatermarkTemplate t(controls);
  TWatermarkOptions text = Text("Photo");
  text.TextOpasity = 77;
  text.PositionZone = wpCenter;
  t.AddWatermark(text);
  t.AddWatermark(wtLogo);
  const TWatermarksArray before = t.WatermarksArray();
  t.SelectWatermark(0);
  EXPECT_EQ(t.WatermarksArray(), before);
  EXPECT_EQ(form.WOpasityBar->value(), 77);
  EXPECT_TRUE(form.PosCenterBox->isChecked());
  EXPECT_FALSE(form.PosOffXBox->isEnabled());
  // The mode has to be off again once filling ends, or later edits in the window would be ignored.
  EXPECT_FALSE(t.EditingMode);
}

TEST_F(WatermarkTemplateTest, TheWindowsControlsEditTheSelectedWatermark) {
  TWatermarkTemplate t(controls);
  t.AddWatermark(Text("Photo"));
  TWatermark& w = t.Watermark(0);
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<bool()> holds;
  };
  const std::vector<Case> cases = {
      {"opacity", [&] { form.WOpasityBar->setValue(120); },
       [&] { return w.TextOpasity() == 120 && w.MainLayer()->Transparency == 120; }},
      {"blending", [&] { form.WBlendBox->setCurrentIndex(11); },
       [&] { return w.TextBlending() == roScreen && w.MainLayer()->Operation == roScreen; }},
      {"size", [&] { form.WFSizeBox->setEditText("48"); }, [&] { return w.TextFont().Size == 48; }},
      {"size not a number", [&] { form.WFSizeBox->setEditText("4x"); }, [&] { return w.TextFont().Size == 48; }},
      {"size at most 500", [&] { form.WFSizeBox->setEditText("900"); }, [&] { return w.TextFont().Size == 500; }},
      {"bold", [&] { form.WBoldButton->click(); }, [&] { return w.TextFont().Style == TFontStyles{fsBold}; }},
      {"bold off", [&] { form.WBoldButton->click(); }, [&] { return w.TextFont().Style.Empty(); }},
      {"italic", [&] { form.WItalicButton->click(); }, [&] { return w.TextFont().Style == TFontStyles{fsItalic}; }},
      {"text renames the row", [&] { form.WTextEdit->setText("Sea"); },
       [&] { return w.Text() == "Sea" && list.item(0)->text() == "Sea"; }},
      {"shadow off", [&] { form.WSEnableBox->click(); }, [&] { return !w.Shadow() && !w.ShadowLayer()->Visible; }},
      {"shadow offset", [&] { form.WSOffXBox->setValue(7); },
       [&] { return w.ShadowOffsetX() == 7 && w.ShadowLayer()->PosX == w.MainLayer()->PosX + 7; }},
      {"shadow opacity", [&] { form.WSOpasityBar->setValue(30); }, [&] { return w.ShadowOpasity() == 30; }},
      {"centre", [&] { form.PosCenterBox->click(); },
       [&] { return w.Position() == wpCenter && !form.PosOffXBox->isEnabled() && !form.OffYLabel->isEnabled(); }},
      {"corner", [&] { form.PosBottomRightBox->click(); },
       [&] { return w.Position() == wpRightBottom && form.PosOffXBox->isEnabled(); }},
      {"offset", [&] { form.PosOffXBox->setValue(33); },
       [&] { return w.PosX() == 33 && w.MainLayer()->PosX == 1000 - 33 - w.MainLayer()->Width(); }},
      {"copyright in front", [&] { form.SymbolsPopupMenu->actions()[0]->trigger(); }, [&] { return w.Text() == "©Sea"; }},
      {"trade mark after", [&] { form.SymbolsPopupMenu->actions()[2]->trigger(); }, [&] { return w.Text() == "©Sea™"; }},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_TRUE(c.holds()) << c.what;
  }
  // While the template fills the window, the same controls leave the watermark alone.
  const TWatermarksArray before = t.WatermarksArray();
  // Setting the mode by hand puts the template in the state it has while it fills the window. The
  // same actions are then replayed, and the array must stay equal.
  t.EditingMode = true;
  for (const Case& c : cases) c.act();
  t.EditingMode = false;
  EXPECT_EQ(t.WatermarksArray(), before);
}

TEST_F(WatermarkTemplateTest, LinesAndLogoControls) {
  bwtest::TempDir dir;
  TPxBitmap logo(80, 40, px24RGB);
  logo.Fill(0x0000FF);
  TPxImageIO::CreateFromBitmap(&logo)->SaveToFile(dir.file("mark.bmp"));
  TWatermarkTemplate t(controls);
  t.AddWatermark(wtLogo);
  // The window asks this function for a path, so a test can answer in place of the file dialog.
  form.LogoDialog = [&] { return QString::fromStdString(dir.file("mark.bmp")); };
  form.LLoadButton->click();
  TWatermark& l = t.Watermark(0);
  EXPECT_EQ(l.LogoPath(), dir.file("mark.bmp"));
  EXPECT_EQ(list.item(0)->text(), "mark.bmp");
  EXPECT_TRUE(l.MainLayer()->Visible);
  EXPECT_EQ(l.MainLayer()->Width(), 80);
  EXPECT_EQ(l.MainLayer()->PosX, 1000 - 10 - 80);
  // Scaling to 50 percent halves the width from 80 to 40. The layer moves from 910 to 950, so the
  // gap of 10 to the photo's right edge stays.
  form.LScaleBox->setValue(50);
  EXPECT_EQ(l.MainLayer()->Width(), 40);
  EXPECT_EQ(l.MainLayer()->PosX, 1000 - 10 - 40);
  // An empty path means the dialog was cancelled, and the logo loaded before must stay.
  form.LogoDialog = [] { return QString(); };  // cancelled
  form.LLoadButton->click();
  EXPECT_EQ(l.LogoPath(), dir.file("mark.bmp"));

  // Adding also selects, so the line controls below act on this watermark and not on the logo.
  t.AddWatermark(wtLines);
  TWatermark& lines = t.Watermark(1);
  form.LiAngleBox->setValue(-20);
  form.LiThicknessBox->setValue(12);
  form.LiECXBox->setValue(5);
  form.LiBlendBox->setCurrentIndex(4);
  form.LiOpasityBar->setValue(200);
  EXPECT_EQ(lines.LinesAngle(), -20);
  EXPECT_EQ(lines.LinesThickness(), 12);
  EXPECT_EQ(lines.LinesEmptyCenterX(), 5);
  EXPECT_EQ(lines.LinesBlending(), roMul);
  EXPECT_EQ(lines.MainLayer()->Transparency, 200);
}

TEST_F(WatermarkTemplateTest, DraggingUpdatesZoneOffsetsAndTheWindow) {
  TWatermarkTemplate t(controls);
  t.AddWatermark(Text("Photo"));
  TWatermark& w = t.Watermark(0);
  const int layer = w.MainLayerIndex();
  const int width = w.MainLayer()->Width(), height = w.MainLayer()->Height();
  // The right edge is put at 900, which leaves 1000 - 900 = 100 to the photo's edge whatever width
  // the text was drawn with. Offsets in right and bottom zones are measured from those edges.
  w.MainLayer()->PosX = 900 - width;
  w.MainLayer()->PosY = 600;
  t.LayerNotify(layer, pxlMoving);
  EXPECT_EQ(w.Position(), wpRightBottom);
  EXPECT_EQ(w.PosX(), 100);
  EXPECT_EQ(w.PosY(), 800 - height - 600);
  EXPECT_EQ(w.ShadowLayer()->PosX, 900 - width + w.ShadowOffsetX());
  t.LayerNotify(layer, pxlMoved);
  EXPECT_TRUE(form.PosBottomRightBox->isChecked());
  EXPECT_EQ(form.PosOffXBox->value(), 100);
  EXPECT_EQ(form.PosOffYBox->value(), 800 - height - 600);
  // Filling the window after the drop must not move the layer from where it was dropped.
  EXPECT_EQ(w.MainLayer()->PosX, 900 - width);
  t.LayerNotify(layer, pxlSelected);
  EXPECT_EQ(list.currentRow(), 0);
  t.LayerNotify(w.ShadowLayerIndex(), pxlMoving);  // not a main layer: nothing
  EXPECT_EQ(w.PosX(), 100);
}

TEST_F(WatermarkTemplateTest, ANewPhotoHidesThenRendersForItsSize) {
  TWatermarkTemplate t(controls);
  TWatermarkOptions bottom = Text("Photo");
  bottom.PositionZone = wpLeftBottom;
  bottom.PosY = 10;
  t.AddWatermark(bottom);
  t.AddWatermark(wtLines);
  t.BeforeRefresh();
  for (int i = 1; i < view.LayersCount(); ++i) EXPECT_FALSE(view.Layer(i).Visible) << i;
  // Resizing the view's bitmap plays the part of a new photo. The refresh must come after it,
  // because the lines are rendered at the photo's size and the text is placed from its edges.
  view.PxBitmap().Allocate(600, 400, px24RGB);
  t.RefreshTemplate();
  for (int i = 1; i < view.LayersCount(); ++i) EXPECT_TRUE(view.Layer(i).Visible) << i;
  EXPECT_EQ(t.Watermark(1).MainLayer()->Width(), 600);
  EXPECT_EQ(t.Watermark(1).MainLayer()->Height(), 400);
  // The text keeps its distance from its corner.
  const TWatermark& text = t.Watermark(0);
  EXPECT_EQ(text.MainLayer()->PosY, 400 - 10 - text.MainLayer()->Height());
}

}  // namespace
