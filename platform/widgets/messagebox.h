// The program's message boxes: questions and reports in the desktop's own style.
#pragma once

#include <QString>

class QWidget;

// OK and Cancel; True for OK.
bool ConfirmOkCancel(QWidget* parent, const QString& text);
// Yes and No; True for Yes.
bool ConfirmYesNo(QWidget* parent, const QString& text);
// The answers to a question about files in the way of new ones.
enum TReplaceAnswer { raReplace, raKeepBoth, raCancel };
// "Replace", "Keep both" and "Cancel"; Keep both is the default, Escape cancels.
TReplaceAnswer AskReplaceOrKeepBoth(QWidget* parent, const QString& text);
void ShowErrorMessage(QWidget* parent, const QString& text);
void ShowInformation(QWidget* parent, const QString& text);
// OK and Cancel with a check box "Do not display this message again"; True for OK.
// dont_show_again gives the box's state when it opens and tells whether it was ticked.
bool ConfirmWithDontShowAgain(QWidget* parent, const QString& text, bool& dont_show_again);
// A one-line text input with a caption and a prompt; answer holds the default on entry and
// the typed text on return. False when cancelled (answer then unchanged).
bool InputBox(QWidget* parent, const QString& caption, const QString& prompt, QString& answer);
