// The import dialog: the devices to import from and their settings.
#pragma once

#include <QDialog>

class TImportForm : public QDialog {
  Q_OBJECT
 public:
  explicit TImportForm(QWidget* parent = nullptr);
  ~TImportForm() override;
  // Refreshes the list of devices (a camera or card came or went).
  void UpdateDevices();
};

extern TImportForm* ImportForm;
