/*
 * Ties two controls to the GIF settings in the shared TOptions: a change by the user is written
 * there at once, and LoadFromOptions brings the stored values back into the controls. The check
 * box also decides whether the colour button is enabled.
 */
#include "batch/gifframe.h"

#include <QCheckBox>
#include <QHBoxLayout>

#include "app/options.h"
#include "ui/colorbutton.h"

TGIFFrame::TGIFFrame(QWidget* parent) : QFrame(parent) {
  setObjectName("GIFFrame");
  GTColorBox = new QCheckBox("Transparent color", this);
  GTColorBox->setObjectName("GTColorBox");
  GColorBox = new TColorButton(this);
  GColorBox->setObjectName("GColorBox");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(GTColorBox);
  row->addWidget(GColorBox);
  row->addStretch(1);
  connect(GTColorBox, &QCheckBox::toggled, this, [this] { GTColorBoxClick(); });
  connect(GColorBox, &TColorButton::ColorChanged, this,
          [](TColor color) { TOptions::GetOptions()->SetGIFTransparentColor(color); });
}

void TGIFFrame::GTColorBoxClick() {
  TOptions::GetOptions()->SetGIFUseTransparentColor(GTColorBox->isChecked());
  GColorBox->setEnabled(GTColorBox->isChecked());
}

void TGIFFrame::LoadFromOptions() {
  const TOptions* options = TOptions::GetOptions();
  GTColorBox->setChecked(options->GIFUseTransparentColor());
  // setChecked emits toggled only when the state changes, so this direct call is what sets the
  // button's enabled state when the box already matched.
  GTColorBoxClick();
  GColorBox->SetColor(options->GIFTransparentColor());
}
