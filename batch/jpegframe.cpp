/*
 * Ties two sliders and a check box to the JPEG settings in the shared TOptions. Each change is
 * written there at once, with no separate apply step. Until LoadFromOptions is called the controls
 * show their own initial state, not the settings.
 */
#include "batch/jpegframe.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSlider>

#include "app/options.h"

namespace {

QSlider* PercentBar(QWidget* parent, const char* name) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setObjectName(name);
  bar->setRange(0, 100);
  return bar;
}

}  // namespace

TJPEGFrame::TJPEGFrame(QWidget* parent) : QFrame(parent) {
  setObjectName("JPEGFrame");
  QualityBar = PercentBar(this, "QualityBar");
  SmoothBar = PercentBar(this, "SmoothBar");
  ProgBox = new QCheckBox("Progressive", this);
  ProgBox->setObjectName("ProgBox");
  auto* form = new QFormLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->addRow("Quality", QualityBar);
  form->addRow("Smoothness", SmoothBar);
  form->addRow(ProgBox);
  // The slider's range of 0 to 100 fits a Byte, so the cast loses nothing.
  connect(QualityBar, &QSlider::valueChanged, this, [](int v) { TOptions::GetOptions()->SetJpegQuality(Byte(v)); });
  connect(SmoothBar, &QSlider::valueChanged, this, [](int v) { TOptions::GetOptions()->SetJpegSmooth(Byte(v)); });
  connect(ProgBox, &QCheckBox::toggled, this, [](bool on) { TOptions::GetOptions()->SetJpegProgressive(on); });
}

// Each control that moves here fires its handler, which writes the same setting back.
void TJPEGFrame::LoadFromOptions() {
  const TOptions* options = TOptions::GetOptions();
  QualityBar->setValue(options->JpegQuality());
  SmoothBar->setValue(options->JpegSmooth());
  ProgBox->setChecked(options->JpegProgressive());
}
