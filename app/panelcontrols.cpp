#include "app/panelcontrols.h"

#include <QApplication>
#include <QLabel>

namespace {

// The desktop's own text colours: a label of a panel that goes off reads as the style's
// disabled text, and as its normal text when the panel comes on again.
void RecolorLabel(QWidget* widget, bool enabled) {
  auto* label = qobject_cast<QLabel*>(widget);
  if (!label) return;
  QPalette palette = label->palette();
  const QPalette desktop = QApplication::palette(label);
  palette.setColor(QPalette::WindowText,
                   desktop.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  label->setPalette(palette);
  label->update();
}

}  // namespace

void EnablePanelControls(QWidget* panel, bool enabled) {
  for (QWidget* control : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    control->setEnabled(enabled);
    RecolorLabel(control, enabled);
    // A frame on the panel: its own labels follow too.
    for (QWidget* inner : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) RecolorLabel(inner, enabled);
  }
  panel->setEnabled(enabled);
}
