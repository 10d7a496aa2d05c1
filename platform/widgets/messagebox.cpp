/*
 * Asks and reports through modal Qt boxes and turns the button pressed into a bool or an enum
 * value. The plain questions use Qt's static helpers; those with their own button texts or a check
 * box build a box on the stack and read it after exec returns.
 */
#include "platform/widgets/messagebox.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString Title() { return QGuiApplication::applicationDisplayName(); }

}  // namespace

bool ConfirmOkCancel(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, Title(), text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
         QMessageBox::Ok;
}

bool ConfirmYesNo(QWidget* parent, const QString& text) {
  // No is the default button, so pressing Enter at once doesn't confirm.
  return QMessageBox::question(parent, Title(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

TReplaceAnswer AskReplaceOrKeepBoth(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, Title(), text, QMessageBox::NoButton, parent);
  box.setObjectName("ReplaceOrKeepBothBox");
  QPushButton* replace = box.addButton("Replace", QMessageBox::DestructiveRole);
  QPushButton* keep = box.addButton("Keep both", QMessageBox::AcceptRole);
  // Without a button role of its own to rely on, the box is told below that this is the one Escape
  // presses.
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  replace->setObjectName("ReplaceButton");
  keep->setObjectName("KeepBothButton");
  box.setDefaultButton(keep);
  box.setEscapeButton(cancel);
  box.exec();
  // Custom buttons have no standard code for exec to return, so the answer is found by comparing
  // the clicked button's pointer. Anything but the first two counts as cancelling.
  if (box.clickedButton() == replace) return raReplace;
  if (box.clickedButton() == keep) return raKeepBoth;
  return raCancel;
}

void ShowErrorMessage(QWidget* parent, const QString& text) { QMessageBox::critical(parent, Title(), text); }

void ShowInformation(QWidget* parent, const QString& text) { QMessageBox::information(parent, Title(), text); }

bool ConfirmWithDontShowAgain(QWidget* parent, const QString& text, bool& dont_show_again) {
  QMessageBox box(QMessageBox::Question, Title(), text, QMessageBox::Ok | QMessageBox::Cancel, parent);
  box.setDefaultButton(QMessageBox::Cancel);
  auto* check = new QCheckBox("Do not display this message again", &box);
  check->setChecked(dont_show_again);
  box.setCheckBox(check);
  const bool ok = box.exec() == QMessageBox::Ok;
  // The tick is passed back even after Cancel, so the caller decides whether it counts then.
  dont_show_again = check->isChecked();
  return ok;
}

bool InputBox(QWidget* parent, const QString& caption, const QString& prompt, QString& answer) {
  bool ok = false;
  // getText returns an empty string on cancelling, so ok is what tells that from an empty text
  // that was accepted.
  const QString typed = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, answer, &ok);
  if (ok) answer = typed;
  return ok;
}
