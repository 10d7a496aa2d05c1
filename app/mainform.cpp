#include "app/mainform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "app/aboutform.h"
#include "app/checkupdates.h"
#include "app/frameswitch.h"
#include "app/handovertext.h"
#include "app/mainwindowhandle.h"
#include "app/multiframe.h"
#include "app/options.h"
#include "app/optionsform.h"
#include "app/singleframe.h"
#include "batch/saveengine.h"
#include "imagebase/registry/file_types.h"
#include "imageio/plugins/format_plugins.h"
#include "imagebase/registry/registry.h"
#include "import/importform.h"
#include "import/importmanager.h"
#include "platform/core/text.h"
#include "platform/os/handover.h"
#include "ui/foldertree.h"
#include "ui/imagemview.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/rollpanel.h"

TMainForm* MainForm = nullptr;

namespace {

constexpr int kStartupDelayMs = 200;
constexpr int kMenuButtonWidth = 120;
const char* const kStillRunning = "Current process is still running. Do you want to terminate it?";

// A folder's path without the slashes after it; the root stays "/".
std::string WithoutTrailingSlashes(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string FolderOf(const std::string& path) {
  return WithoutTrailingSlashes(std::filesystem::path(path).parent_path().string());
}

}  // namespace

TMainForm::TMainForm(std::vector<std::string> parameters, QWidget* parent)
    : QMainWindow(parent), parameters_(std::move(parameters)), handover_(new THandOverServer(this)) {
  MainForm = this;
  setObjectName("MainForm");
  setWindowTitle(kApplicationTitle);
  resize(1024, 619);
  AskConfirmation = [this](const QString& text) { return ConfirmOkCancel(this, text); };

  auto* frames = new QStackedWidget(this);
  MultiFrame = new TMultiFrame(frames);
  SingleFrame = new TSingleFrame(frames);
  frames->addWidget(MultiFrame);
  frames->addWidget(SingleFrame);
  frames->setCurrentWidget(SingleFrame);
  setCentralWidget(frames);

  StartupTimer = new QTimer(this);
  StartupTimer->setInterval(kStartupDelayMs);
  connect(StartupTimer, &QTimer::timeout, this, &TMainForm::StartupTimerTimer);

  BuildMenu();
  FormCreate();
}

TMainForm::~TMainForm() {
  FormDestroy();
  if (MainForm == this) MainForm = nullptr;
}

void TMainForm::BuildMenu() {
  MainPopupMenu = new QMenu(this);
  MainPopupMenu->setObjectName("MainPopupMenu");
  Help1 = MainPopupMenu->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), "Options   ");
  Help1->setObjectName("Help1");
  N1 = MainPopupMenu->addSeparator();
  N1->setObjectName("N1");
  CheckUpdates1 = MainPopupMenu->addAction(style()->standardIcon(QStyle::SP_BrowserReload), "Check Updates");
  CheckUpdates1->setObjectName("CheckUpdates1");
  About3 = MainPopupMenu->addAction(style()->standardIcon(QStyle::SP_MessageBoxInformation), "About");
  About3->setObjectName("About3");
  connect(Help1, &QAction::triggered, this, &TMainForm::Help1Click);
  connect(CheckUpdates1, &QAction::triggered, this, &TMainForm::CheckUpdates1Click);
  connect(About3, &QAction::triggered, this, &TMainForm::About3Click);

  auto* bar = new QWidget(this);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);
  MenuButton = new QToolButton(bar);
  MenuButton->setObjectName("MenuButton");
  MenuButton->setText("    Brackwater");
  MenuButton->setFixedWidth(kMenuButtonWidth);
  MenuButton->setPopupMode(QToolButton::InstantPopup);
  MenuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  MenuButton->setMenu(MainPopupMenu);
  layout->addWidget(MenuButton);
  layout->addStretch(1);
  setMenuWidget(bar);
}

std::string TMainForm::Parameter(size_t n) const {
  return n >= 1 && n <= parameters_.size() ? parameters_[n - 1] : std::string();
}

void TMainForm::FormCreate() {
  // The RAW plug-in takes over camera RAW files from the built-in reader.
  UnregisterFileFormat(ftCameraRAW);
  TOptions* options = TOptions::GetOptions();
  // Without the plug-in RAW files have no reader; the program goes on.
  LoadFormatPlugin(options->AppPath() + "dcrawlib.so");
  handover_->OnMessage = [this](const std::u16string& text) { GetMessage(text); };
  MultiFrame->InitializeFrame();
  SingleFrame->InitializeFrame();
  HaveParameters = !Parameter(1).empty();
  raise();
  activateWindow();
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (event->spontaneous()) return;
  FormShow();
  // Hand-overs are taken once the window can have the focus; a second start that comes
  // earlier waits for the channel.
  if (!handover_listening_) handover_listening_ = handover_->Listen(MainWindowChannel(MainWindowHandle()));
}

void TMainForm::FormShow() {
  ExParam1 = Parameter(1);
  if (HaveParameters) {
    WorkParameters(Parameter(1), Parameter(2));
  } else {
    MultiFrame->ShowFrame();
    StartupTimer->start();
  }
  RestoreWindowPlacement();
}

bool TMainForm::IsFocusedForm() const {
  // A second start cannot pull this window to the front on every desktop (focus-stealing
  // prevention, Wayland), so the focus lying with another program counts as ours; what
  // stops the words is one of our own windows, a dialog, in front.
  const QWidget* active = QApplication::activeWindow();
  return (active == this || active == nullptr) && QApplication::activeModalWidget() == nullptr;
}

void TMainForm::GetMessage(const std::u16string& text) {
  // What the second start's foreground request did: this window comes forward.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
  const auto [param1, param2] = SplitHandOverText(Utf16ToUtf8(text));
  HaveParameters = true;
  ExParam1 = param1;
  if (!param1.empty()) WorkParameters(param1, param2);
}

void TMainForm::WorkParameters(const std::string& Param1, const std::string& Param2) {
  if (IsFocusedForm() && !MultiFrame->IsBusy() && !SingleFrame->IsBusy()) {
    if (Param1 == "setupuninstall") {
      close();
    } else if (Param1 == "camera" || Param1 == "drive") {
      TImport::GetImport()->StartImportByName(Param2, Param1 == "camera" ? dtCamera : dtFlash);
      HaveParameters = false;
      MultiFrame->ShowFrame();
    } else {
      StartupTimer->setInterval(kStartupDelayMs);
      StartupTimer->start();
    }
  }
  if (ImportForm && ImportForm->isVisible() && (Param1 == "camera" || Param1 == "drive")) ImportForm->UpdateDevices();
  if (QWidget* focused = QApplication::activeWindow()) focused->activateWindow();
}

void TMainForm::StartupTimerTimer() {
  std::error_code ec;
  if (HaveParameters && std::filesystem::is_directory(ExParam1, ec)) {
    // A folder given instead of a photo (a file manager's "Open with" on a folder) is opened
    // in the browser: there is no one picture of it for the viewer to show.
    MultiFrame->FolderTree->SetSelectedFolder(WithoutTrailingSlashes(ExParam1));
    MultiFrame->ShowFrame();
    HaveParameters = false;
  } else if (HaveParameters) {
    const std::string folder = FolderOf(ExParam1);
    if (MultiFrame->FolderTree->SelectedFolder() != folder) {
      MultiFrame->ImagesMView->Clear();
      MultiFrame->FolderTree->SetSelectedFolder(folder + "/");
    }
    bool listed = false;
    for (int i = 0; i < MultiFrame->ImagesMView->ImageCount() && !listed; ++i) {
      if (MultiFrame->ImagesMView->ImageFileName(i) == ExParam1) {
        MultiFrame->ImagesMView->SetSelectedImage(i);
        MultiFrame->UpdateSelection();
        listed = true;
      }
    }
    if (!SingleFrame->TabsPanel->Rolled()) SingleFrame->TabsPanel->SetRolled(true);
    // A file the browser does not list (a kind no reader here knows, a file that is gone) is
    // still what the user asked for: the viewer tries it and says why it cannot show it,
    // instead of showing an empty name.
    if (listed) SingleFrame->ShowFrame(MultiFrame->ImagesMView->SelectedImage());
    else SingleFrame->ShowFrame(std::vector<std::string>{ExParam1});
    HaveParameters = false;
  } else {
    // A last folder that is gone (a first start on a desktop without its desktop folder)
    // gives way to the home folder, not the file system's root.
    std::string folder = TOptions::GetOptions()->LastFolder();
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) folder = QDir::homePath().toStdString();
    MultiFrame->FolderTree->SetSelectedFolder(folder);
  }
  StartupTimer->stop();
}

void TMainForm::UpdateCaption(const std::string& caption) {
  if (IsFrontFrame(SingleFrame)) setWindowTitle(QString::fromStdString(caption));
}

void TMainForm::Help1Click() {
  if (OptionsForm) OptionsForm->exec();
}

void TMainForm::CheckUpdates1Click() { new TCheckUpdates(false); }

void TMainForm::About3Click() {
  if (AboutForm) AboutForm->exec();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  TCloseAction action = caFree;
  FormClose(action);
  if (action == caNone) event->ignore();
  else event->accept();
}

void TMainForm::FormClose(TCloseAction& Action) {
  // Before the tree has a selection there is nothing to remember: keep the stored folder.
  const std::string folder = MultiFrame->FolderTree->SelectedFolder();
  if (!folder.empty()) TOptions::GetOptions()->SetLastFolder(folder);
  StoreWindowPlacement();
  if (IsFrontFrame(MultiFrame) && MultiFrame->IsBusy()) {
    if (AskConfirmation(kStillRunning)) MultiFrame->CancelProgressButtonClick();
    Action = caNone;
  }
  if (IsFrontFrame(SingleFrame)) {
    if (SingleFrame->IsBusy()) {
      if (AskConfirmation(kStillRunning)) SingleFrame->CancelButtonClick();
      Action = caNone;
    } else if (!SingleFrame->CheckChanges()) {
      Action = caNone;
    }
  }
}

void TMainForm::FormDestroy() {
  handover_->Close();
  MultiFrame->DestroyFrame();
  SingleFrame->DestroyFrame();
  TOptions::FreeOptions();
  TImport::FreeImport();
  TSaveEngine::FreeSave();
}

void TMainForm::RestoreWindowPlacement() {
  TOptions* options = TOptions::GetOptions();
  if (options->WindowMaximed()) {
    setWindowState(windowState() | Qt::WindowMaximized);
    move(x(), 0);
  } else {
    move(options->WindowLeft(), options->WindowTop());
    resize(options->WindowWidth(), options->WindowHeight());
  }
}

void TMainForm::StoreWindowPlacement() {
  TOptions* options = TOptions::GetOptions();
  if (windowState() & Qt::WindowMaximized) {
    options->SetWindowMaximed(true);
    return;
  }
  options->SetWindowMaximed(false);
  options->SetWindowTop(y());
  options->SetWindowLeft(x());
  options->SetWindowWidth(width());
  options->SetWindowHeight(height());
}
