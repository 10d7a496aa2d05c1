// The import dialog: the devices to import from and the selected one's settings, which it
// edits in the import manager's list (stored when an import starts). It also answers the
// import workers' overwrite question and plain messages.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TImportForm : public QDialog {
  Q_OBJECT
 public:
  explicit TImportForm(QWidget* parent = nullptr);
  ~TImportForm() override;
  // Refreshes the list of devices (a camera or card came or went).
  void UpdateDevices();
  // Selects device CameraID of the manager's list and shows its settings.
  void UpdateCameraInfo(int CameraID);

  QComboBox* CameraSelectBox;
  QToolButton* ResfreshButton;
  QLabel* FilesNumLabel;
  QLineEdit* ImageFolderBox;
  QToolButton* ImageFolderBrowse;
  QCheckBox* SubfolderBox;
  QLineEdit* SubfolderEdit;
  QCheckBox* DateSubfolderBox;
  QCheckBox* DeleteBox;
  QCheckBox* AutoBox;
  QPushButton* ImportButton;

  // The entry shown when there is no device.
  static constexpr const char* kNoDevices = "<None devices found>";
  // Data role holding an entry's image: 1 a card, 0 a camera.
  static constexpr int kImageRole = Qt::UserRole + 1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CameraSelectBoxClick();
  void ImportButtonClick();
  void SubfolderBoxClick();
  void DateSubfolderBoxClick();
  void SetSettingControlsEnabled(bool enabled);
  void ShowTodayAsSubfolder();
};

extern TImportForm* ImportForm;
