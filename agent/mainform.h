// The agent's one window, "Options", hidden in the notification area: three check boxes and
// Apply. It also holds the tray icon with its menu and the card and camera detection, and
// starts the main program for an import. Where the desktop has no notification area the
// window shows at start, and a second start of the agent brings it back.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/mounts.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class TCameraWatcher;
class TMountWatcher;
struct TCameraInfo;

// Where cards are looked for and how often the detections look; tests shorten them.
struct TAgentDetection {
  TMountSource Mounts;
  int MountIntervalMs = 1000;
  int CameraIntervalMs = 3000;
};

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  explicit TMainForm(TAgentDetection detection = TAgentDetection(), QWidget* parent = nullptr);
  ~TMainForm() override;

  // Apply: stores the three settings, writes or removes the autostart entry, hides.
  void ApplyClick();
  // A new mount: a card when its root holds a picture folder with something in it.
  void DriveNotifierChange(const TMountEntry& entry);
  void DeviceManagerEvent(const TCameraInfo& camera);
  // Exit from the menu: asks, then ends the agent.
  void ExitClick();
  // "Options" from the menu: the window comes up in front.
  void ShowOptions();
  // A text on the agent's hand-over channel: "setupuninstall" ends the agent, an empty one
  // (a second start) shows the window; any other is ignored.
  void GetMessage(const std::u16string& text);

  QCheckBox* AutorunBox;
  QCheckBox* CameraBox;
  QCheckBox* SDCardBox;
  QLabel* DetectionNote;
  QPushButton* spSkinButton1;
  QSystemTrayIcon* TrayIcon = nullptr;  // none where the desktop has no tray
  QMenu* MainPMenu;
  QAction* Options1;
  QAction* Exit1;
  std::string LastDevice;

  // How the main program is started; by default the Brackwater beside this program.
  std::function<void(const std::vector<std::string>& arguments)> StartMainProgram;
  // The closing question; by default a Yes/No message box.
  std::function<bool(const QString& text)> ConfirmClose;
  // The message when the autostart entry cannot be written or removed.
  std::function<void(const QString& text)> ShowFailure;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ApplyDetectionSettings();

  std::unique_ptr<TMountWatcher> DriveNotifier;
  std::unique_ptr<TCameraWatcher> DeviceManager;
  TMountSource Mounts;
  bool closing_confirmed_ = false;  // the end was asked for without a question
};

// The question before the agent closes: it names the detections that closing stops, and
// none when neither runs.
QString CloseQuestion(bool flash_detection, bool camera_detection);

// Starts the program named Brackwater that lies beside this agent, with the arguments as a
// list (no shell). False when it could not be started.
bool StartBrackwaterBesideAgent(const std::vector<std::string>& arguments);
