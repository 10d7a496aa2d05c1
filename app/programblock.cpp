/*
 * Decides at start between running and handing over. RunBrackwater asks about the instance lock:
 * if another instance runs, the parameters are sent to the channel derived from the "Handle" value
 * in Options.ini; if not, RunFirstInstance sets up the application, builds the windows and enters
 * the event loop.
 */
#include "app/programblock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <memory>

#include "app/aboutform.h"
#include "app/handovertext.h"
#include "app/mainform.h"
#include "app/mainwindowhandle.h"
#include "app/options.h"
#include "app/optionsform.h"
#include "app/saveformsources.h"
#include "app/updateform.h"
#include "batch/saveform.h"
#include "batch/woptionsform.h"
#include "import/importform.h"
#include "platform/core/inifile.h"
#include "platform/core/text.h"
#include "platform/os/handover.h"
#include "platform/os/instancelock.h"
#include "platform/os/qtdispatcher.h"
#include "platform/os/userfolders.h"
#include "ui/annot_text_painter.h"

namespace {

// A first instance publishes its window a moment after it took the lock; a second start in
// that moment waits for it rather than losing its command line.
constexpr int kHandOverPatienceMs = 5000;
constexpr int kHandOverRetryMs = 100;

// Reads the file directly, because TOptions::GetOptions would write this process's own handle over
// the running instance's. Zero stands for no known window, whether the key is missing, cleared or
// unreadable.
Int64 RunningInstanceHandle() {
  try {
    const TIniFile ini(GetSpecialFolder(CSIDL_APPDATA) + "/Brackwater/Options.ini");
    return StrToInt64Def(ini.ReadString(kOptionsSection, kHandleKey, "0"), 0);
  } catch (...) {
    return 0;
  }
}

int RunFirstInstance(int argc, char** argv, const std::vector<std::string>& parameters) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(kApplicationTitle);
  InstallQtSyncDispatcher();
  InstallAnnotTextPainter();
  // Declared after app and so destroyed before it, once exec has returned: widgets must not
  // outlive the application object.
  const TProgramWindows windows(parameters);
  return app.exec();
}

}  // namespace

TProgramWindows::TProgramWindows(const std::vector<std::string>& parameters)
    : main_form_(std::make_unique<TMainForm>(parameters)) {
  AboutForm = new TAboutForm(main_form_.get());
  ImportForm = new TImportForm(main_form_.get());
  OptionsForm = new TOptionsForm(main_form_.get());
  SaveForm = new TSaveForm(main_form_.get());
  SaveForm->Sources = MainWindowSaveSources(main_form_.get());
  UpdateForm = new TUpdateForm(main_form_.get());
  WOptionsForm = new TWOptionsForm(main_form_.get());
  // Shown last, when the dialogs' global pointers are all set.
  main_form_->show();
}

TProgramWindows::~TProgramWindows() {
  // The main window's end frees the settings, which clears "Handle".
  delete WOptionsForm;
  // The dialogs are children of the main window, which would delete them itself; deleted first,
  // they leave its child list and aren't freed twice.
  delete UpdateForm;
  delete SaveForm;
  delete OptionsForm;
  delete ImportForm;
  delete AboutForm;
  main_form_.reset();
}

bool HandOverToRunningInstance(const std::vector<std::string>& parameters) {
  const std::u16string text = Utf8ToUtf16(BuildHandOverText(parameters));
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    // Read afresh in each round, since the first instance may publish its handle between two
    // tries.
    const Int64 handle = RunningInstanceHandle();
    if (handle != 0 && SendHandOver(MainWindowChannel(handle), text, kHandOverPatienceMs)) return true;
    // Checked after the attempt, so at least one is made.
    if (waited.elapsed() >= kHandOverPatienceMs) return false;
    QThread::msleep(kHandOverRetryMs);
  }
}

int RunBrackwater(int argc, char** argv) {
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  if (IsAnotherInstanceRunning(kInstanceMutexName)) {
    // No window is shown on this path, so the core application is enough. The exit code is 0
    // whether or not the text arrived.
    QCoreApplication app(argc, argv);
    HandOverToRunningInstance(parameters);
    return 0;
  }
  return RunFirstInstance(argc, argv, parameters);
}
