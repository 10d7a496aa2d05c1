#include "ui/trackedit.h"

#include <QHBoxLayout>
#include <QSlider>
#include <QSpinBox>

TTrackEdit::TTrackEdit(int minimum, int maximum, QWidget* parent)
    : QWidget(parent), bar_(new QSlider(Qt::Horizontal, this)), edit_(new QSpinBox(this)) {
  bar_->setRange(minimum, maximum);
  edit_->setRange(minimum, maximum);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(bar_, 1);
  row->addWidget(edit_);
  // The box follows the bar and the bar the box; the box alone announces the change, so a
  // move is reported once.
  connect(bar_, &QSlider::valueChanged, edit_, &QSpinBox::setValue);
  connect(edit_, &QSpinBox::valueChanged, this, [this](int value) {
    bar_->setValue(value);
    emit ValueChanged(value);
  });
}

int TTrackEdit::Value() const { return edit_->value(); }

void TTrackEdit::SetValue(int value) { edit_->setValue(value); }
