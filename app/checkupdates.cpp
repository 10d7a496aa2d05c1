/*
 * Decides on the page in the worker thread, then shows it through Synchronize, because widgets may
 * be used only in the GUI thread.
 */
#include "app/checkupdates.h"

#include "app/options.h"
#include "app/updatecheck.h"
#include "app/updateform.h"

TCheckUpdates::TCheckUpdates(bool silent) : TThread(true), SMode(silent) {
  // Set before Start, as the thread may finish at once.
  FreeOnTerminate = true;
  Start();
}

void TCheckUpdates::Execute() {
  PageURL = DecideUpdatePage(*TOptions::GetOptions());
  Synchronize([this] { ShowResult(); });
}

void TCheckUpdates::ShowResult() {
  if (!ShouldShowUpdatePage(SMode, PageURL) || !UpdateForm) return;
  UpdateForm->LoadUpdate(PageURL);
  UpdateForm->exec();
}
