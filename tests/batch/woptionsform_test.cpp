/*
 * Checks that the options window shows a watermark's options faithfully, without any template
 * attached. SetOptions picks the panels for the watermark's type, fits the height to them and
 * fills the controls. When the type stays the same it only fills the controls. The tests read the
 * widgets back, and one of them sends options through the template reader first, to compare its
 * limits with those of the window.
 */
#include "batch/woptionsform.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include "app/watermarkdefaults.h"
#include "batch/watermark_file.h"
#include "platform/widgets/captionpanel.h"
#include "tests/support/test_support.h"

namespace {

TWatermarkOptions Options(TWatermarkType type) {
  TWatermarkOptions o{};
  DefaultWatermarkOptions(type, o);
  return o;
}

// The height a panel asks for, from which the expected height of the window is added up.
int Hint(QWidget* w) { return w->sizeHint().height(); }

TEST(WOptionsForm, EachTypeHasItsLayoutCaptionAndHeight) {
  TWOptionsForm form;
  struct Case {
    TWatermarkType type;
    const char* caption;
    std::vector<QWidget*> shown, hidden;
    // A function and not a number, because the hints have to be read after SetOptions has laid the
    // panels out for that type.
    std::function<int()> height;
  };
  const Case cases[] = {
      {wtLogo, "Image watermark", {form.LogoPanel, form.PositionPanel},
       {form.TextPanel, form.TextEffectsPanel, form.ShadowPanel, form.LinesPanel},
       [&] { return Hint(form.LogoPanel) + Hint(form.PositionPanel) + 28; }},
      {wtLines, "Lines watermark", {form.LinesPanel},
       {form.TextPanel, form.TextEffectsPanel, form.ShadowPanel, form.LogoPanel, form.PositionPanel},
       [&] { return Hint(form.LinesPanel) + 28; }},
      {wtText, "Text watermark", {form.TextPanel, form.TextEffectsPanel, form.ShadowPanel, form.PositionPanel},
       {form.LogoPanel, form.LinesPanel},
       [&] {
         return Hint(form.TextPanel) + Hint(form.TextEffectsPanel) + Hint(form.ShadowPanel) + Hint(form.PositionPanel) + 28;
       }},
  };
  // One form serves all cases, and each differs in type from the one before, so each step also has
  // to hide the panels the last type left showing.
  for (const Case& c : cases) {
    form.SetOptions(Options(c.type));
    EXPECT_EQ(form.windowTitle(), c.caption);
    EXPECT_EQ(form.FormType, c.type);
    // isHidden looks at the panel's own state. isVisible would also be false for a shown panel
    // whose window is not on screen.
    for (QWidget* w : c.shown) EXPECT_FALSE(w->isHidden()) << c.caption << " " << w->objectName().toStdString();
    for (QWidget* w : c.hidden) EXPECT_TRUE(w->isHidden()) << c.caption << " " << w->objectName().toStdString();
    EXPECT_EQ(form.height(), c.height()) << c.caption;
    EXPECT_TRUE(form.NeedResize);
  }
}

TEST(WOptionsForm, AnotherOfTheSameTypeOnlyRefillsTheValues) {
  TWOptionsForm form;
  TWatermarkOptions logo = Options(wtLogo);
  form.SetOptions(logo);
  const int height = form.height();
  form.LogoPanel->setFixedHeight(form.LogoPanel->sizeHint().height() + 50);  // a layout change would refit
  logo.LScale = 250;
  logo.LOpasity = 12;
  form.SetOptions(logo);
  EXPECT_EQ(form.height(), height);
  EXPECT_EQ(form.LScaleBox->value(), 250);
}

TEST(WOptionsForm, ZoneShadowAndBlendingValues) {
  TWOptionsForm form;
  TWatermarkOptions o = Options(wtText);
  o.PositionZone = wpCenter;
  o.Shadow = false;
  o.SBlending = roLuminosityAdvanced;
  o.TextFont.Style = {fsBold, fsStrikeOut};
  form.SetOptions(o);
  EXPECT_TRUE(form.PosCenterBox->isChecked());
  EXPECT_FALSE(form.PosOffXBox->isEnabled());
  EXPECT_FALSE(form.OffXLabel->isEnabled());
  EXPECT_FALSE(form.WSEnableBox->isChecked());
  // Only the check box goes off. The panel stays enabled, or the user could not switch the shadow
  // on again.
  EXPECT_TRUE(form.ShadowPanel->isEnabled());
  EXPECT_EQ(form.WSBlendingBox->currentText(), "Luminosity Advanced");
  EXPECT_TRUE(form.WBoldButton->isChecked());
  EXPECT_FALSE(form.WItalicButton->isChecked());
  EXPECT_TRUE(form.WStrikedButton->isChecked());
  EXPECT_EQ(form.WFSizeBox->currentText(), "52");
  // Leaving the centre has to enable the offset boxes that the centre zone had disabled on this
  // same form.
  o.PositionZone = wpRightTop;
  form.SetOptions(o);
  EXPECT_TRUE(form.PosRightTopBox->isChecked());
  EXPECT_TRUE(form.PosOffYBox->isEnabled());
  // An entry's position in the list stands for a render operation, so there must be exactly one
  // name for each of them.
  EXPECT_EQ(BlendingNames().size(), kRenderOperationCount);
  EXPECT_EQ(form.LiBlendBox->count(), kRenderOperationCount);
}

TEST(WOptionsForm, SymbolsGoInFrontOrAfter) {
  TWOptionsForm form;
  const struct {
    int item;
    const char* result;
  } cases[] = {{0, "©Photo"}, {1, "®Photo"}, {2, "Photo™"}};
  for (const auto& c : cases) {
    // The text is set afresh for each case, since the symbols would otherwise pile up.
    form.WTextEdit->setText("Photo");
    form.SymbolsPopupMenu->actions()[c.item]->trigger();
    EXPECT_EQ(form.WTextEdit->text(), QString::fromUtf8(c.result));
  }
}

// The window and the template reader keep their numbers in the same ranges: a template whose
// every number lies beyond the window's, at either end, is shown exactly as it was read.
TEST(WOptionsForm, ATemplateBeyondItsRangesShowsAsRead) {
  bwtest::TempDir dir;
  const std::string file = dir.file("extremes.bwt");
  std::string text = "[General]\nWatermarkNum=6\n";
  const char* const numbers[] = {"PosX", "PosY", "FontSize", "TextBlur", "TextOpasity", "SOffsetX", "SOffsetY",
                                 "SBlur", "SOpasity", "LOpasity", "LScale", "LiOpasity", "LiECenterX",
                                 "LiECenterY", "LiThickness", "LiAngle"};
  // The remainder gives each of the three types twice. Sections 0 to 2 hold the largest 32-bit
  // value and sections 3 to 5 the smallest, so section 4 repeats the type of section 1 at the
  // other end.
  for (int i = 0; i < 6; ++i) {
    text += "[Watermark" + std::to_string(i) + "]\nWatermarkType=" + std::to_string(i % 3) + "\n";
    for (const char* key : numbers) text += std::string(key) + "=" + (i < 3 ? "2147483647" : "-2147483648") + "\n";
  }
  bwtest::WriteFileText(file, text);
  const TWatermarksArray read = ReadWatermarksFile(file);
  ASSERT_EQ(read.size(), 6u);
  TWOptionsForm form;
  // Sliders and spin boxes quietly pull a value into their own range. If the reader's limits were
  // wider than the window's, a control would hold another number than the options and the
  // comparison would fail. When a limit changes on one side, it has to change on the other.
  for (const TWatermarkOptions& o : read) {
    SCOPED_TRACE(testing::Message() << "type " << int(o.WatermarkType) << ", PosX " << o.PosX);
    form.SetOptions(o);
    // Lines have no position panel, so their offsets are not compared.
    if (o.WatermarkType != wtLines) {
      EXPECT_EQ(form.PosOffXBox->value(), o.PosX);
      EXPECT_EQ(form.PosOffYBox->value(), o.PosY);
    }
    switch (o.WatermarkType) {
      case wtText:
        EXPECT_EQ(form.WFSizeBox->currentText().toInt(), o.TextFont.Size);
        EXPECT_EQ(form.WBlurBar->value(), o.TextBlur);
        EXPECT_EQ(form.WOpasityBar->value(), o.TextOpasity);
        EXPECT_EQ(form.WSOffXBox->value(), o.SOffsetX);
        EXPECT_EQ(form.WSOffYBox->value(), o.SOffsetY);
        EXPECT_EQ(form.WSBlurBar->value(), o.SBlur);
        EXPECT_EQ(form.WSOpasityBar->value(), o.SOpasity);
        break;
      case wtLogo:
        EXPECT_EQ(form.LOpasityBar->value(), o.LOpasity);
        EXPECT_EQ(form.LScaleBox->value(), o.LScale);
        break;
      default:
        EXPECT_EQ(form.LiOpasityBar->value(), o.LinesOpasity);
        EXPECT_EQ(form.LiECXBox->value(), o.LinesECenterX);
        EXPECT_EQ(form.LiECYBox->value(), o.LinesECenterY);
        EXPECT_EQ(form.LiThicknessBox->value(), o.LinesThickness);
        EXPECT_EQ(form.LiAngleBox->value(), o.LinesAngle);
        break;
    }
  }
}

// Rolling a panel up or down refits the window at once, with no SetOptions call, and unrolling has
// to give back exactly the height it started with.
TEST(WOptionsForm, RollingAPanelRefitsTheHeight) {
  TWOptionsForm form;
  const int height = form.height();
  form.ShadowPanel->SetRolled(true);
  EXPECT_LT(form.height(), height);
  form.ShadowPanel->SetRolled(false);
  EXPECT_EQ(form.height(), height);
}

}  // namespace
