// The save dialog: which images to save, in which format and where.
#pragma once

#include <QDialog>

class TSaveForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSaveForm(QWidget* parent = nullptr);
  ~TSaveForm() override;
};

extern TSaveForm* SaveForm;
