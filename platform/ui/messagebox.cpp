/*
 * Wraps Qt's standard modal boxes, titled with the application's display name. Confirmation
 * defaults to Cancel, so Enter or Escape answers false; each call returns once the box is closed.
 */
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QString Title() { return QGuiApplication::applicationDisplayName(); }

}  // namespace

bool ConfirmOkCancel(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, Title(), text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
         QMessageBox::Ok;
}

void ShowErrorMessage(QWidget* parent, const QString& text) { QMessageBox::critical(parent, Title(), text); }

void ShowInformation(QWidget* parent, const QString& text) { QMessageBox::information(parent, Title(), text); }
