/*
 * Walks a copy of the file list on a worker thread, handing each name to the subclass's HandleFile
 * and sharing progress and cancellation with the frame through two atomics that must outlive the
 * run.
 */
#include "app/fileoperationthread.h"

TFileOperationThread::TFileOperationThread(const std::vector<std::string>& FilesList,
                                           std::atomic<Integer>* Percent, std::atomic<bool>* Cancel,
                                           TFileOperationReport Report)
    : TThread(true), FList(FilesList), PProgress(Percent), PCancel(Cancel), report_(std::move(Report)) {
  *PCancel = false;
}

void TFileOperationThread::Execute() {
  *PProgress = 0;
  const size_t n = FList.size();
  for (size_t i = 0; i < n; ++i) {
    // The remaining passes do nothing, so the final report still goes out.
    if (Terminated()) continue;
    try {
      HandleFile(FList[i]);
    } catch (...) {
      // One file's failure skips that file only.
    }
    *PProgress = Integer(Round(double(i) / double(n) * 100.0));
    ReportProgress(false);
    // Read after the report, so a cancel made during it stops the next file.
    if (*PCancel) Terminate();
  }
  *PProgress = 100;
  ReportProgress(true);
}

void TFileOperationThread::ReportProgress(bool done) {
  if (report_) Synchronize([this, done] { report_(done); });
}
