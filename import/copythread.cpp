#include "import/copythread.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

TCopyThread::TCopyThread(std::vector<std::string> FList, TImportJob job)
    : TThread(true), FilesList(std::move(FList)), Job(std::move(job)) {}

TCopyThread::~TCopyThread() {
  Terminate();
  ApiCancel = true;
  WaitFor();
}

TCopyProgressAnswer TCopyThread::CopyCallback(int64_t, int64_t) {
  if (Job.Cancelled()) ApiCancel = true;
  return PROGRESS_CONTINUE;
}

void TCopyThread::ReportCopyProgress(size_t i, size_t n, const std::string& source) {
  if (Job.DeviceFile) Job.DeviceFile->Set(source);
  Job.SetProgress(Integer(Round(double(i) / double(n) * 100)) + 100);
  SynchronizeReport(Job);
}

void TCopyThread::Execute() {
  TImportTargets targets(ImportFolder(Job.Options), SynchronizedQuestion(Job));
  if (!CreateImportFolder(Job.Options)) {
    SynchronizedMessage(Job, FolderFailureText(Job.Options));
    Terminate();
  }
  const size_t n = FilesList.size();
  for (size_t i = 0; i < n && !Terminated(); ++i) {
    if (Job.Cancelled()) {
      Terminate();
      break;
    }
    const std::string& source = FilesList[i];
    if (IsVideoFileName(source)) continue;
    FileName = targets.TargetFor(fs::path(source).filename().string());
    bool copied = false;
    if (!FileName.empty()) {
      const TFileCopyResult result = CopyFileChunked(
          source, FileName,
          [this](int64_t total, int64_t done, int64_t, int64_t, uint32_t, uint32_t reason) {
            return reason == CALLBACK_CHUNK_FINISHED ? CopyCallback(total, done) : PROGRESS_CONTINUE;
          },
          &ApiCancel);
      copied = result.Copied;
      if (copied) targets.Written(FileName);
      else if (!result.Cancelled) NotImported.push_back(source + ": " + result.Reason);
    }
    // The copy was flushed and its size checked before it took its name: only then may the
    // card's photo go.
    if (Job.Options.DeleteAfterImport && copied && ::unlink(source.c_str()) != 0)
      NotImported.push_back(source + ": imported, but not deleted: " + std::strerror(errno));
    ReportCopyProgress(i, n, source);
  }
  ReportNotImported(Job, NotImported);
  Job.SetProgress(201);
  SynchronizeReport(Job);
}
