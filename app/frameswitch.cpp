/*
 * Switches frames through their stacked parent where there is one, and otherwise relies on the
 * frame's own visibility.
 */
#include "app/frameswitch.h"

#include <QStackedWidget>

void BringFrameToFront(QWidget* frame) {
  if (auto* stack = qobject_cast<QStackedWidget*>(frame->parentWidget())) stack->setCurrentWidget(frame);
  frame->show();
}

bool IsFrontFrame(const QWidget* frame) {
  if (auto* stack = qobject_cast<const QStackedWidget*>(frame->parentWidget())) return stack->currentWidget() == frame;
  return frame->isVisible();
}
