// The watermark options window: the settings of the selected watermark.
#pragma once

#include <QDialog>

class TWOptionsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TWOptionsForm(QWidget* parent = nullptr);
  ~TWOptionsForm() override;
};

extern TWOptionsForm* WOptionsForm;
