// The options dialog: the viewer's zoom filter, where and how many thumbnails are cached,
// and the update check at start. Filled from the settings each time it shows; written back
// and applied only on OK.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

class TOptionsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TOptionsForm(QWidget* parent = nullptr);
  ~TOptionsForm() override;

  void LoadControls();
  void ApplyOptions();

  QComboBox* FilterEdit;
  QComboBox* StoreBox;
  QSpinBox* CacheEdit;
  QCheckBox* CUBox;
  QPushButton* spSkinButton1;

 protected:
  void showEvent(QShowEvent* event) override;
};

extern TOptionsForm* OptionsForm;
