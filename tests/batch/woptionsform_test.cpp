#include "batch/woptionsform.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "app/watermarkdefaults.h"
#include "platform/widgets/captionpanel.h"

namespace {

TWatermarkOptions Options(TWatermarkType type) {
  TWatermarkOptions o{};
  DefaultWatermarkOptions(type, o);
  return o;
}

int Hint(QWidget* w) { return w->sizeHint().height(); }

TEST(WOptionsForm, EachTypeHasItsLayoutCaptionAndHeight) {
  TWOptionsForm form;
  struct Case {
    TWatermarkType type;
    const char* caption;
    std::vector<QWidget*> shown, hidden;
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
  for (const Case& c : cases) {
    form.SetOptions(Options(c.type));
    EXPECT_EQ(form.windowTitle(), c.caption);
    EXPECT_EQ(form.FormType, c.type);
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
  EXPECT_TRUE(form.ShadowPanel->isEnabled());
  EXPECT_EQ(form.WSBlendingBox->currentText(), "Luminosity Advanced");
  EXPECT_TRUE(form.WBoldButton->isChecked());
  EXPECT_FALSE(form.WItalicButton->isChecked());
  EXPECT_TRUE(form.WStrikedButton->isChecked());
  EXPECT_EQ(form.WFSizeBox->currentText(), "52");
  o.PositionZone = wpRightTop;
  form.SetOptions(o);
  EXPECT_TRUE(form.PosRightTopBox->isChecked());
  EXPECT_TRUE(form.PosOffYBox->isEnabled());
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
    form.WTextEdit->setText("Photo");
    form.SymbolsPopupMenu->actions()[c.item]->trigger();
    EXPECT_EQ(form.WTextEdit->text(), QString::fromUtf8(c.result));
  }
}

TEST(WOptionsForm, RollingAPanelRefitsTheHeight) {
  TWOptionsForm form;
  const int height = form.height();
  form.ShadowPanel->SetRolled(true);
  EXPECT_LT(form.height(), height);
  form.ShadowPanel->SetRolled(false);
  EXPECT_EQ(form.height(), height);
}

}  // namespace
