#include "batch/woptionsform.h"

TWOptionsForm* WOptionsForm = nullptr;

TWOptionsForm::TWOptionsForm(QWidget* parent) : QDialog(parent) { setObjectName("WOptionsForm"); }

TWOptionsForm::~TWOptionsForm() {
  if (WOptionsForm == this) WOptionsForm = nullptr;
}
