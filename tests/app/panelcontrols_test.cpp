#include "app/panelcontrols.h"

#include <QFrame>
#include <QLabel>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

TEST(PanelControls, EverythingOnThePanelFollowsAndLabelsAreRecoloured) {
  QWidget panel;
  auto* spin = new QSpinBox(&panel);
  auto* label = new QLabel("Quality", &panel);
  auto* frame = new QFrame(&panel);
  auto* frame_label = new QLabel("Filter", frame);
  for (bool enabled : {false, true}) {
    EnablePanelControls(&panel, enabled);
    EXPECT_EQ(panel.isEnabled(), enabled);
    EXPECT_EQ(spin->isEnabled(), enabled);
    EXPECT_EQ(frame_label->isEnabled(), enabled);
    const QColor expected = enabled ? QColor(0xD8, 0xDA, 0xDB) : QColor(0x3D, 0x3D, 0x3D);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), expected);
    EXPECT_EQ(frame_label->palette().color(QPalette::WindowText), expected);
  }
}

}  // namespace
