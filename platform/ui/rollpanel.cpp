/*
 * Rolls a widget up by capping its maximum width, saving the former maximum to restore it on
 * unrolling.
 */
#include "platform/ui/rollpanel.h"

namespace {
constexpr int kRolledWidth = 12;
}

TRollPanel::TRollPanel(QWidget* parent) : QWidget(parent) {}

void TRollPanel::SetRolled(bool rolled) {
  if (rolled == rolled_) return;
  rolled_ = rolled;
  if (rolled) {
    unrolled_width_ = maximumWidth();
    setMaximumWidth(kRolledWidth);
  } else {
    setMaximumWidth(unrolled_width_);
  }
}
