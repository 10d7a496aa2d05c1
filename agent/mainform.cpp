/*
 * Builds the options window and its tray icon, and runs the two detections that start the main
 * program when a card or camera turns up. The check boxes are only an editing copy: Apply stores
 * them, and ApplyDetectionSettings then switches the watchers by the stored values.
 * DriveNotifierChange leaves a card's label in LastDevice so that DeviceManagerEvent can skip the
 * same device seen as a camera. Closing passes through closeEvent, which asks first unless
 * GetMessage has set closing_confirmed_.
 */
#include "agent/mainform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <filesystem>

#include "agent/agentoptions.h"
#include "platform/os/camera.h"
#include "platform/os/camerawatcher.h"
#include "platform/os/mountwatcher.h"

namespace fs = std::filesystem;

namespace {

bool HoldsSomething(const std::string& folder) {
  std::error_code ec;
  // An iterator that could not be opened equals the end iterator, so a missing or unreadable
  // folder counts as empty.
  return fs::directory_iterator(folder, ec) != fs::directory_iterator() && !ec;
}

}  // namespace

QString CloseQuestion(bool flash_detection, bool camera_detection) {
  QString text = "Do you want to close Brackwater Agent?";
  if (camera_detection && flash_detection) text += "\nThis will stop camera and flash detection";
  else if (camera_detection) text += "\nThis will stop camera detection";
  else if (flash_detection) text += "\nThis will stop flash detection";
  return text;
}

bool StartBrackwaterBesideAgent(const std::vector<std::string>& arguments) {
  QStringList list;
  for (const std::string& argument : arguments) list << QString::fromStdString(argument);
  // Detached, so the main program keeps running after the agent ends. A mount point with spaces
  // stays one argument.
  return QProcess::startDetached(QCoreApplication::applicationDirPath() + "/Brackwater", list);
}

TMainForm::TMainForm(TAgentDetection detection, QWidget* parent) : QWidget(parent), Mounts(detection.Mounts) {
  setObjectName("MainForm");
  setWindowTitle("Options");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  SDCardBox = new QCheckBox("Detect camera SD cards");
  SDCardBox->setObjectName("SDCardBox");
  CameraBox = new QCheckBox("Detect camera connection");
  CameraBox->setObjectName("CameraBox");
  AutorunBox = new QCheckBox("Start agent with the desktop");
  AutorunBox->setObjectName("AutorunBox");
  DetectionNote = new QLabel("Detection stays off until you tick it.");
  DetectionNote->setObjectName("DetectionNote");
  DetectionNote->setEnabled(false);
  spSkinButton1 = new QPushButton("Apply");
  spSkinButton1->setObjectName("spSkinButton1");
  // The widgets above have no parent yet; adding them to this window's layout makes them its
  // children, to be deleted with it.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(SDCardBox);
  layout->addWidget(CameraBox);
  layout->addWidget(AutorunBox);
  layout->addWidget(DetectionNote);
  layout->addWidget(spSkinButton1, 0, Qt::AlignRight);
  connect(spSkinButton1, &QPushButton::clicked, this, &TMainForm::ApplyClick);

  MainPMenu = new QMenu(this);
  MainPMenu->setObjectName("MainPMenu");
  Options1 = MainPMenu->addAction("Options");
  Exit1 = MainPMenu->addAction("Exit");
  connect(Options1, &QAction::triggered, this, &TMainForm::ShowOptions);
  connect(Exit1, &QAction::triggered, this, &TMainForm::ExitClick);
  // Without a tray TrayIcon stays null, which the end of the constructor tests to decide whether
  // the window must show itself.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    TrayIcon = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_DriveFDIcon), this);
    TrayIcon->setToolTip("Brackwater Agent");
    TrayIcon->setContextMenu(MainPMenu);
    // The menu opens on the left button too.
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::Trigger) MainPMenu->popup(QCursor::pos());
    });
    TrayIcon->show();
  }

  // The three replaceable functions get their defaults before detection is switched on below, so a
  // device event finds them set.
  StartMainProgram = [](const std::vector<std::string>& arguments) { StartBrackwaterBesideAgent(arguments); };
  ConfirmClose = [this](const QString& text) {
    return QMessageBox::question(this, "Brackwater Agent", text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
  ShowFailure = [this](const QString& text) { QMessageBox::warning(this, "Brackwater Agent", text); };

  // The keys and defaults are those of ApplyDetectionSettings, so at start the two detection boxes
  // show what really runs.
  SDCardBox->setChecked(ReadAgentBool("DetectFlash", false));
  CameraBox->setChecked(ReadAgentBool("DetectCamera", false));
  AutorunBox->setChecked(ReadAgentBool("Autorun", false));

  // Both watchers must exist, with their callbacks in place, before ApplyDetectionSettings, which
  // uses the pointers unchecked.
  DriveNotifier = std::make_unique<TMountWatcher>(detection.Mounts, detection.MountIntervalMs);
  DriveNotifier->OnMountAdded = [this](const TMountEntry& entry) { DriveNotifierChange(entry); };
  DeviceManager = std::make_unique<TCameraWatcher>(detection.CameraIntervalMs);
  DeviceManager->OnCameraAdded = [this](const TCameraInfo& camera) { DeviceManagerEvent(camera); };
  ApplyDetectionSettings();
  // Without a notification area nothing else would tell the user the agent runs, nor lead
  // to the settings that switch its detection on.
  if (!TrayIcon) ShowOptions();
}

// Defined here because the header only declares the watcher classes, and unique_ptr needs the
// complete types to delete them.
TMainForm::~TMainForm() = default;

void TMainForm::ShowOptions() {
  // showNormal also brings back a minimized window, which a plain show would leave minimized.
  showNormal();
  raise();
  activateWindow();
}

void TMainForm::GetMessage(const std::u16string& text) {
  if (text == u"setupuninstall") {
    // The uninstaller asks nobody: the end closes an open window without the question.
    closing_confirmed_ = true;
    QCoreApplication::quit();
  } else if (text.empty()) {
    ShowOptions();
  }
}

void TMainForm::ApplyDetectionSettings() {
  // The stored settings decide, not the boxes' unapplied state.
  DriveNotifier->SetEnabled(ReadAgentBool("DetectFlash", false));
  DeviceManager->SetEnabled(ReadAgentBool("DetectCamera", false));
}

void TMainForm::ApplyClick() {
  std::error_code ec;
  // The settings file needs its folder before the first write. An existing folder is left as it
  // is, and only this one level is created.
  fs::create_directory(AgentDataFolder(), ec);
  WriteAgentBool("DetectCamera", CameraBox->isChecked());
  WriteAgentBool("DetectFlash", SDCardBox->isChecked());
  WriteAgentBool("Autorun", AutorunBox->isChecked());
  std::string reason;
  // A failed autostart change is reported but stops nothing: the settings are already written,
  // detection still follows them and the window still hides.
  if (!SetAutorun(AutorunBox->isChecked(), kAutorunName, QCoreApplication::applicationFilePath().toStdString(),
                  reason) &&
      ShowFailure)
    ShowFailure(QString::fromStdString(reason));
  ApplyDetectionSettings();
  hide();
}

void TMainForm::DriveNotifierChange(const TMountEntry& entry) {
  if (!IsRemovableMount(entry, Mounts)) return;
  const std::string dcim = DcimFolderOf(entry.MountPoint);
  // A card whose picture folder is missing or empty starts no import and leaves LastDevice as it
  // was.
  if (dcim.empty() || !FolderExists(dcim) || !HoldsSomething(dcim)) return;
  LastDevice = VolumeLabel(entry);
  if (StartMainProgram) StartMainProgram({"drive", entry.MountPoint});
}

void TMainForm::DeviceManagerEvent(const TCameraInfo& camera) {
  // A camera that is also a card under the same name was reported by the card detection.
  if (camera.Name != LastDevice && StartMainProgram) StartMainProgram({"camera", camera.Name});
  // Cleared after each camera event, so a card label holds back one camera at most. With
  // LastDevice "CAM", the first camera "CAM" is skipped and a second one starts an import.
  LastDevice.clear();
}

// Goes through closeEvent, so the menu asks the same question as the window's close button.
void TMainForm::ExitClick() { close(); }

void TMainForm::closeEvent(QCloseEvent* event) {
  // Only what runs stops: the detections as the stored settings switched them.
  const QString question = CloseQuestion(DriveNotifier->Enabled(), DeviceManager->Enabled());
  // The flag is tested first, so a confirmed end never reaches the question. With no ConfirmClose
  // set, the answer counts as No and the agent stays.
  if (!closing_confirmed_ && (!ConfirmClose || !ConfirmClose(question))) {
    event->ignore();
    return;
  }
  event->accept();
  // Needed because RunBrackwaterAgent switches off quitting on the last closed window; without it
  // the agent would run on unseen.
  QCoreApplication::quit();
}
