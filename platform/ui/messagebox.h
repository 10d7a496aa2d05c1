// The program's message boxes: questions and reports in the desktop's own style.
#pragma once

#include <QString>

class QWidget;

// OK and Cancel; True for OK.
bool ConfirmOkCancel(QWidget* parent, const QString& text);
void ShowErrorMessage(QWidget* parent, const QString& text);
void ShowInformation(QWidget* parent, const QString& text);
