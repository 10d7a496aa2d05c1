/*
 * Rolls a panel up to a fixed narrow width, hiding its children and laying a tool button over the
 * whole strip, and restores the same children and width limits on unrolling. Pressing the strip
 * unrolls the panel and starts a timer, which tells whether a click follows within the
 * double-click interval.
 */
#include "platform/widgets/rollpanel.h"

#include <QApplication>
#include <QStyleHints>
#include <QToolButton>

namespace {
constexpr int kRolledWidth = 16;
}

TRollPanel::TRollPanel(QWidget* parent, const QString& expand_arrow)
    : QWidget(parent), strip_(new QToolButton(this)) {
  strip_->setObjectName("RollStrip");
  strip_->setText(expand_arrow);
  strip_->setToolTip("Show the panel");
  strip_->setAutoRaise(true);
  strip_->hide();
  // The press unrolls, so that a double-click on the strip unrolls it too (its first press)
  // rather than being taken for a click on what appears under the pointer.
  connect(strip_, &QToolButton::pressed, this, [this] {
    SetRolled(false);
    strip_unrolled_.start();
  });
}

bool TRollPanel::JustUnrolledByStrip() const {
  return strip_unrolled_.isValid() && strip_unrolled_.elapsed() < QApplication::styleHints()->mouseDoubleClickInterval();
}

void TRollPanel::SetRolled(bool rolled) {
  if (rolled == rolled_) return;
  rolled_ = rolled;
  if (rolled) {
    // setFixedWidth overwrites both limits, so both are saved first.
    unrolled_width_ = maximumWidth();
    unrolled_min_width_ = minimumWidth();
    hidden_.clear();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // Children already hidden are left out, so that unrolling doesn't reveal them.
      if (child == strip_ || child->isHidden() || child->isWindow()) continue;
      hidden_.append(child);
      child->hide();
    }
    setFixedWidth(kRolledWidth);
    strip_->setGeometry(rect());
    strip_->show();
    strip_->raise();
  } else {
    strip_->hide();
    // A child deleted while the panel was rolled has turned its QPointer null.
    for (const QPointer<QWidget>& child : hidden_)
      if (child) child->show();
    hidden_.clear();
    setMinimumWidth(unrolled_min_width_);
    setMaximumWidth(unrolled_width_);
  }
  emit RolledChanged(rolled);
}

void TRollPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  strip_->setGeometry(rect());
}
