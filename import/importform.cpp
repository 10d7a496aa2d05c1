/*
 * Shows the devices found and edits the selected one's settings straight in the import manager.
 * Showing the dialog runs UpdateDevices, which rebuilds the list and passes through
 * CameraSelectBoxClick to UpdateCameraInfo, which loads the settings into the controls. Changing a
 * control, by the user or by code, sends its value back through the connected signals, so the
 * order in which controls are filled matters. The constructor also installs the manager's dialog
 * calls, and the destructor removes them.
 */
#include "import/importform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "import/importmanager.h"
#include "platform/core/datetime.h"
#include "platform/widgets/messagebox.h"

// The constructor leaves this pointer alone; the destructor nulls it if it points at the form
// being destroyed.
TImportForm* ImportForm = nullptr;

namespace {

// Must keep the pattern TImport::StartImportByName uses, or automatic and manual imports of one
// day would go to different folders.
QString Today() { return QString::fromStdString(FormatDateTime("yyyy.mm.dd", Date())); }

}  // namespace

TImportForm::TImportForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ImportForm");
  setWindowTitle("Import");
  setWindowFlag(Qt::WindowStaysOnTopHint);

  CameraSelectBox = new QComboBox;
  CameraSelectBox->setObjectName("CameraSelectBox");
  CameraSelectBox->setMinimumWidth(280);
  ResfreshButton = new QToolButton;
  ResfreshButton->setObjectName("ResfreshButton");
  ResfreshButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  ResfreshButton->setToolTip("Refresh");
  FilesNumLabel = new QLabel("Select device to import from");
  FilesNumLabel->setObjectName("FilesNumLabel");
  ImageFolderBox = new QLineEdit;
  ImageFolderBox->setObjectName("ImageFolderBox");
  ImageFolderBrowse = new QToolButton;
  ImageFolderBrowse->setObjectName("ImageFolderBrowse");
  ImageFolderBrowse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  ImageFolderBrowse->setToolTip("Choose the download folder");
  SubfolderBox = new QCheckBox("Create new folder");
  SubfolderBox->setObjectName("SubfolderBox");
  SubfolderEdit = new QLineEdit;
  SubfolderEdit->setObjectName("SubfolderEdit");
  DateSubfolderBox = new QCheckBox("Name new folder as current date (yyyy.mm.dd)");
  DateSubfolderBox->setObjectName("DateSubfolderBox");
  DeleteBox = new QCheckBox("Delete photos from device after import");
  DeleteBox->setObjectName("DeleteBox");
  AutoBox = new QCheckBox("Import next time automatically");
  AutoBox->setObjectName("AutoBox");
  ImportButton = new QPushButton("Import");
  ImportButton->setObjectName("ImportButton");
  ImportButton->setDefault(true);

  auto* device_row = new QHBoxLayout;
  device_row->addWidget(CameraSelectBox, 1);
  device_row->addWidget(ResfreshButton);
  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(ImageFolderBox, 1);
  folder_row->addWidget(ImageFolderBrowse);
  auto* subfolder_row = new QHBoxLayout;
  subfolder_row->addWidget(SubfolderBox);
  subfolder_row->addWidget(SubfolderEdit, 1);
  auto* button_row = new QHBoxLayout;
  button_row->addStretch(1);
  button_row->addWidget(ImportButton);
  // The controls were created without a parent; installing this layout on the dialog makes the
  // dialog their parent, and so their owner.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(device_row);
  layout->addWidget(FilesNumLabel);
  layout->addSpacing(8);
  layout->addWidget(new QLabel("Download to:"));
  layout->addLayout(folder_row);
  layout->addLayout(subfolder_row);
  layout->addWidget(DateSubfolderBox);
  layout->addWidget(DeleteBox);
  layout->addWidget(AutoBox);
  layout->addLayout(button_row);

  TImport* import = TImport::GetImport();
  connect(ResfreshButton, &QToolButton::clicked, this, &TImportForm::UpdateDevices);
  // activated fires only when the user picks an entry, not when code fills the box or sets its
  // index. UpdateDevices can therefore rebuild the list without side effects, but has to call
  // CameraSelectBoxClick itself.
  connect(CameraSelectBox, &QComboBox::activated, this, &TImportForm::CameraSelectBoxClick);
  connect(ImportButton, &QPushButton::clicked, this, &TImportForm::ImportButtonClick);
  // textChanged also fires when code calls setText, so the folder chosen with the browse button
  // reaches the manager by this same route.
  connect(ImageFolderBox, &QLineEdit::textChanged, this,
          [import](const QString& text) { import->SetD_DownloadPath(text.toStdString()); });
  connect(ImageFolderBrowse, &QToolButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, "Download to", ImageFolderBox->text());
    if (!folder.isEmpty()) ImageFolderBox->setText(folder);
  });
  connect(SubfolderEdit, &QLineEdit::textChanged, this,
          [import](const QString& text) { import->SetD_SubfolderName(text.toStdString()); });
  connect(DeleteBox, &QCheckBox::toggled, this, [import](bool on) { import->SetD_DeleteAfterImport(on); });
  connect(AutoBox, &QCheckBox::toggled, this, [import](bool on) { import->SetD_ImportAutomatically(on); });
  connect(DateSubfolderBox, &QCheckBox::toggled, this, &TImportForm::DateSubfolderBoxClick);
  connect(SubfolderBox, &QCheckBox::toggled, this, &TImportForm::SubfolderBoxClick);

  import->Calls.ShowImportDialog = [this] {
    // exec does not return until the dialog closes, so the main window has to be brought up before
    // it.
    if (QWidget* main_window = parentWidget()) {
      main_window->show();
      main_window->raise();
    }
    exec();
  };
  import->Calls.ImportDialogShowing = [this] { return isVisible(); };
  import->Calls.AskOverwrite = [this](const std::string& text, bool& dont_show_again) {
    return ConfirmWithDontShowAgain(this, QString::fromStdString(text), dont_show_again);
  };
  import->Calls.ShowMessage = [this](const std::string& text) {
    // Prefers the main window as parent, because the dialog has usually been closed by
    // ImportButtonClick when a worker's message arrives.
    ShowInformation(parentWidget() ? parentWidget() : this, QString::fromStdString(text));
  };
}

TImportForm::~TImportForm() {
  // The calls capture this form, so a manager that outlives it must not keep them. Exists is asked
  // first so that GetImport is used only while there is a manager.
  if (TSingletonHolder<TImport>::Exists()) {
    TImportCalls& calls = TImport::GetImport()->Calls;
    calls.ShowImportDialog = nullptr;
    calls.ImportDialogShowing = nullptr;
    calls.AskOverwrite = nullptr;
    calls.ShowMessage = nullptr;
  }
  if (ImportForm == this) ImportForm = nullptr;
}

void TImportForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  UpdateDevices();
}

void TImportForm::UpdateDevices() {
  CameraSelectBox->clear();
  TImport* import = TImport::GetImport();
  const std::vector<std::string> names = import->GetDevicesList();
  if (names.empty()) CameraSelectBox->addItem(kNoDevices);
  for (const std::string& name : names) {
    // The names run parallel to DevicesList, and the box's count before adding is the index of the
    // entry about to be added: for the second name it is 1, which reads DevicesList[1]. The
    // placeholder does not disturb this, since it is added only when there are no names.
    const bool card = import->DevicesList[size_t(CameraSelectBox->count())].DeviceType == dtFlash;
    CameraSelectBox->addItem(style()->standardIcon(card ? QStyle::SP_DriveFDIcon : QStyle::SP_ComputerIcon),
                             QString::fromStdString(name));
    CameraSelectBox->setItemData(CameraSelectBox->count() - 1, card ? 1 : 0, kImageRole);
  }
  // The list may have shrunk since the selection was made: index 3 with two devices becomes 1. The
  // placeholder guarantees at least one entry, so the upper bound never falls below 0.
  CameraSelectBox->setCurrentIndex(std::clamp(import->DeviceSelected(), 0, CameraSelectBox->count() - 1));
  CameraSelectBoxClick();
}

void TImportForm::SetSettingControlsEnabled(bool enabled) {
  for (QWidget* control : std::initializer_list<QWidget*>{DeleteBox, ImageFolderBox, ImageFolderBrowse, SubfolderBox,
                                                          AutoBox, ImportButton, SubfolderEdit, DateSubfolderBox})
    control->setEnabled(enabled);
}

void TImportForm::CameraSelectBoxClick() {
  if (CameraSelectBox->itemText(0) != kNoDevices) {
    // Enables everything first; UpdateCameraInfo then switches off what does not apply to this
    // device.
    SetSettingControlsEnabled(true);
    UpdateCameraInfo(CameraSelectBox->currentIndex());
  } else {
    FilesNumLabel->setText("Connect camera/sd card to import from");
    SetSettingControlsEnabled(false);
  }
}

// Setting the text also stores the date as the device's subfolder name, through textChanged.
// Disabling the field only stops the user from typing.
void TImportForm::ShowTodayAsSubfolder() {
  SubfolderEdit->setEnabled(false);
  SubfolderEdit->setText(Today());
}

// The selection has to move before anything is read or shown: the D_ getters read the selected
// device, and the controls write back to it. Filling them earlier would put this device's values
// into the previous one's settings.
void TImportForm::UpdateCameraInfo(int CameraID) {
  TImport* import = TImport::GetImport();
  import->SetDeviceSelected(CameraID);
  // Photos are counted in advance only for cameras. A card's are found by the search once the
  // import starts, so the button stays enabled for it.
  if (import->D_Type() != dtCamera) {
    FilesNumLabel->setText("Click Import button to proceed");
    ImportButton->setEnabled(true);
  } else {
    FilesNumLabel->setText(QString::number(import->D_PhotosCount()) + " image(s) found on " +
                           QString::fromStdString(import->D_Name()));
    ImportButton->setEnabled(import->D_PhotosCount() != 0);
  }
  // Read every value before setting any control: each control writes its value back.
  const bool delete_after = import->D_DeleteAfterImport();
  const std::string download_path = import->D_DownloadPath();
  const bool date_subfolder = import->D_SubfolderDate();
  const bool create_subfolder = import->D_CreateSubfolder();
  const bool automatically = import->D_ImportAutomatically();
  const std::string subfolder = import->D_SubfolderName();
  DeleteBox->setChecked(delete_after);
  ImageFolderBox->setText(QString::fromStdString(download_path));
  DateSubfolderBox->setChecked(date_subfolder);
  SubfolderBox->setChecked(create_subfolder);
  AutoBox->setChecked(automatically);
  // Must follow the date box. Say the stored name is "Trip", the date option is on and no
  // subfolder is wanted: ticking the box can run its handler, which writes today's date into the
  // field and the settings, and this line puts "Trip" back.
  SubfolderEdit->setText(QString::fromStdString(subfolder));
  // The toggle handlers run only when a box really changes, and the date handler may enable the
  // name field even with no subfolder wanted. The enabled states are therefore settled here, after
  // all values are in place.
  if (create_subfolder) {
    DateSubfolderBox->setEnabled(true);
    if (date_subfolder) ShowTodayAsSubfolder();
    else SubfolderEdit->setEnabled(true);
  } else {
    SubfolderEdit->setEnabled(false);
    DateSubfolderBox->setEnabled(false);
  }
}

// Unticking leaves the date in the name field, where it can now be edited, and it stays the stored
// name until changed.
void TImportForm::DateSubfolderBoxClick() {
  TImport::GetImport()->SetD_SubfolderDate(DateSubfolderBox->isChecked());
  if (DateSubfolderBox->isChecked()) ShowTodayAsSubfolder();
  else SubfolderEdit->setEnabled(true);
}

// Switching the subfolder off only disables the name and date controls. Their values stay, so
// ticking it again restores them, with today's date filled in if the date box is ticked.
void TImportForm::SubfolderBoxClick() {
  if (SubfolderBox->isChecked()) {
    DateSubfolderBox->setEnabled(true);
    if (DateSubfolderBox->isChecked()) ShowTodayAsSubfolder();
    else SubfolderEdit->setEnabled(true);
  } else {
    SubfolderEdit->setEnabled(false);
    DateSubfolderBox->setEnabled(false);
  }
  TImport::GetImport()->SetD_CreateSubfolder(SubfolderBox->isChecked());
}

// StartImport takes the settings from the manager, where the controls have already put them, and
// leaves the work to a worker, so the dialog closes while the import goes on.
void TImportForm::ImportButtonClick() {
  TImport::GetImport()->StartImport();
  accept();
}
