// The common loop of the file-operation workers (moving, rotating, deleting): one file after
// another, the share done written to the frame's Progress, a report to the frame on the GUI
// thread after every file and a final one, also after a cancel.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/thread.h"
#include "platform/core/types.h"

// A worker's report, run on the GUI thread. Done is True once, for the last report: the
// progress value alone cannot say it, since its rounding reaches 100 before the last of
// several hundred files.
using TFileOperationReport = std::function<void(bool Done)>;

class TFileOperationThread : public TThread {
 public:
  // Sets *Cancel to False. The caller starts the thread with Start once it is made.
  TFileOperationThread(const std::vector<std::string>& FilesList, std::atomic<Integer>* Percent,
                       std::atomic<bool>* Cancel, TFileOperationReport Report);

 protected:
  void Execute() override;
  // Works on one file; a failure (an exception or False) skips it.
  virtual bool HandleFile(const std::string& FileName) = 0;

  std::vector<std::string> FList;
  std::atomic<Integer>* PProgress;
  std::atomic<bool>* PCancel;

 private:
  void ReportProgress(bool done);
  TFileOperationReport report_;
};
