#include "app/panelcontrols.h"

#include <QLabel>

namespace {

const QColor kEnabledLabel(0xD8, 0xDA, 0xDB);
const QColor kDisabledLabel(0x3D, 0x3D, 0x3D);

void RecolorLabel(QWidget* widget, bool enabled) {
  auto* label = qobject_cast<QLabel*>(widget);
  if (!label) return;
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, enabled ? kEnabledLabel : kDisabledLabel);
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
