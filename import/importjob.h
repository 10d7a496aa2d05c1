// What an import worker is handed when it starts: the device's settings as they stood then
// (the dialog may change the list meanwhile), the browser's progress variables, and the
// calls that reach the user. The calls run on the GUI thread: the worker wraps each in
// Synchronize.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "app/imptypes.h"
#include "app/sharedtext.h"
#include "import/importfiles.h"

struct TImportJob {
  TDeviceOptions Options;
  std::atomic<Integer>* Progress = nullptr;
  TSharedText* DeviceFile = nullptr;
  std::atomic<bool>* Cancel = nullptr;
  // The browser's UpdateImportProgress (camera) or UpdateImportSDProgress (card).
  std::function<void()> Report;
  TOverwriteQuestion AskOverwrite;
  std::function<void(const std::string& text)> ShowMessage;

  bool Cancelled() const { return Cancel && *Cancel; }
  void SetProgress(Integer value) const {
    if (Progress) *Progress = value;
  }
};

// Runs the job's call on the GUI thread and waits for it.
void SynchronizeReport(const TImportJob& job);
// The overwrite question through the GUI thread.
TOverwriteQuestion SynchronizedQuestion(const TImportJob& job);
// Shows the text through the GUI thread.
void SynchronizedMessage(const TImportJob& job, const std::string& text);
// A line per photo that was not imported (or not deleted after its import) with the reason,
// shown when the import ends; nothing when the list is empty.
void ReportNotImported(const TImportJob& job, const std::vector<std::string>& lines);
