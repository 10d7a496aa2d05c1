#include "import/importform.h"

TImportForm* ImportForm = nullptr;

TImportForm::TImportForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ImportForm");
  setWindowTitle("Import");
}

TImportForm::~TImportForm() {
  if (ImportForm == this) ImportForm = nullptr;
}

void TImportForm::UpdateDevices() {}
