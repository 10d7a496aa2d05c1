#include "batch/saveform.h"

TSaveForm* SaveForm = nullptr;

TSaveForm::TSaveForm(QWidget* parent) : QDialog(parent) { setObjectName("SaveForm"); }

void TSaveForm::ShowSaveForm(const std::vector<std::string>&) { exec(); }

TSaveForm::~TSaveForm() {
  if (SaveForm == this) SaveForm = nullptr;
}
