// Enables or disables a panel with everything on it, the labels recoloured to match in the
// desktop's colours.
#pragma once

class QWidget;

void EnablePanelControls(QWidget* panel, bool enabled);
