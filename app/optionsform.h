// The options dialog: the program's settings, applied on OK.
#pragma once

#include <QDialog>

class TOptionsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TOptionsForm(QWidget* parent = nullptr);
  ~TOptionsForm() override;
};

extern TOptionsForm* OptionsForm;
