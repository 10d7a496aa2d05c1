// The save dialog: which images to save, in which format and where.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class TSaveForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSaveForm(QWidget* parent = nullptr);
  ~TSaveForm() override;
  // Saves these files (the browser's selection).
  void ShowSaveForm(const std::vector<std::string>& SaveList);
};

extern TSaveForm* SaveForm;
