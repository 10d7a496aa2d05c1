// The main window: carries the browser and the viewer, the program menu, the start-up and
// shut-down order, and the receiving side of the hand-over from a second start.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QTimer;
class QToolButton;
class THandOverServer;
class TMultiFrame;
class TSingleFrame;

enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  // parameters: the command line without the program name.
  explicit TMainForm(std::vector<std::string> parameters, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Acts on a command word or image path when this window has the focus and nothing runs.
  void WorkParameters(const std::string& Param1, const std::string& Param2);
  // A hand-over text from a second start; the sender has already been answered.
  void GetMessage(const std::u16string& text);
  // Sets the caption while the viewer shows (it passes the image's description).
  void UpdateCaption(const std::string& caption);

  TMultiFrame* MultiFrame;
  TSingleFrame* SingleFrame;
  bool HaveParameters = false;
  std::string ExParam1;
  QTimer* StartupTimer;
  QToolButton* MenuButton;
  QMenu* MainPopupMenu;
  QAction* Help1;
  QAction* N1;
  QAction* CheckUpdates1;
  QAction* About3;

  // The question before a running operation is cancelled; True for OK.
  std::function<bool(const QString&)> AskConfirmation;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  void FormCreate();
  void FormShow();
  void FormClose(TCloseAction& Action);
  void FormDestroy();
  void StartupTimerTimer();
  void Help1Click();
  void CheckUpdates1Click();
  void About3Click();
  void RestoreWindowPlacement();
  void StoreWindowPlacement();
  bool IsFocusedForm() const;
  std::string Parameter(size_t n) const;

  std::vector<std::string> parameters_;
  THandOverServer* handover_;
  bool handover_listening_ = false;
};

extern TMainForm* MainForm;

// The caption of the program.
inline constexpr const char* kApplicationTitle = "Brackwater Watermark";
