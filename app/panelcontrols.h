// Enables or disables a panel with everything on it, the labels recoloured to match.
#pragma once

class QWidget;

void EnablePanelControls(QWidget* panel, bool enabled);
