// The browser and the viewer share the main window's client area; showing one hides the other.
#pragma once

class QWidget;

void BringFrameToFront(QWidget* frame);
bool IsFrontFrame(const QWidget* frame);
