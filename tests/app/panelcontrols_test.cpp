/*
 * Checks that EnablePanelControls switches a panel with everything on it, down to a label nested
 * in a frame, and gives labels the text colour of their state.
 */
#include "app/panelcontrols.h"

#include <QApplication>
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
  // Disabling comes first because new widgets start enabled, so both passes have a change to make.
  for (bool enabled : {false, true}) {
    EnablePanelControls(&panel, enabled);
    EXPECT_EQ(panel.isEnabled(), enabled);
    EXPECT_EQ(spin->isEnabled(), enabled);
    EXPECT_EQ(frame_label->isEnabled(), enabled);
    // The desktop's text colours, which stay readable on its own background.
    const QColor expected =
        QApplication::palette(label).color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), expected);
    EXPECT_EQ(frame_label->palette().color(QPalette::WindowText), expected);
  }
}

}  // namespace
