#include "batch/saveform.h"

TSaveForm* SaveForm = nullptr;

TSaveForm::TSaveForm(QWidget* parent) : QDialog(parent) { setObjectName("SaveForm"); }

TSaveForm::~TSaveForm() {
  if (SaveForm == this) SaveForm = nullptr;
}
