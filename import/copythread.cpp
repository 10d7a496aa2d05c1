#include "import/copythread.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Large enough that a group's flushes cost little more than one, small enough that progress
// moves every second or so on a card reader and that a cancel drops little finished work.
constexpr int64_t kGroupBytes = 64 << 20;
constexpr size_t kGroupFiles = 32;
}  // namespace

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
  // Photos are copied in groups; a group is flushed to the device on a helper thread, by one
  // flush of the file system, while the next group is copied, then named. A flush per photo,
  // waited for one after the other, costs the device a cache flush each and made an import
  // nearly twice as long as a plain copy and one sync. A photo is done (named, deleted from the card, counted) in order; a
  // cancel keeps what was done and leaves every other photo on the card.
  struct TCopied {
    size_t index;
    TPendingCopy copy;
  };
  std::vector<TCopied> group;    // being filled
  std::vector<TCopied> flushing; // flushed by the helper
  std::future<bool> flushed;
  int64_t group_bytes = 0;
  auto finish_flushing = [&] {
    // Where the group's flush failed, each copy's own flush finds which one and why.
    const bool group_flushed = flushed.valid() && flushed.get();
    for (TCopied& copied : flushing) {
      if (Job.Cancelled()) break;
      const std::string& source = FilesList[copied.index];
      std::string reason;
      const bool committed = copied.copy.Commit(reason, group_flushed);
      if (!committed) NotImported.push_back(source + ": " + reason);
      // The copy was flushed and its size checked before it took its name: only then may the
      // card's photo go.
      if (Job.Options.DeleteAfterImport && committed && ::unlink(source.c_str()) != 0)
        NotImported.push_back(source + ": imported, but not deleted: " + std::strerror(errno));
      ReportCopyProgress(copied.index, n, source);
    }
    flushing.clear();  // discards what a cancel left uncommitted
  };
  // Hands the filled group to the helper, once the group before it is done.
  auto flush_group = [&] {
    finish_flushing();
    if (group.empty()) return;  // a video or a photo left out: no helper for nothing
    flushing = std::move(group);
    group.clear();
    group_bytes = 0;
    // One flush of the import folder's file system carries the whole group; the descriptor
    // stays open until the group is committed, after this flush is waited for.
    flushed = std::async(std::launch::async,
                         [fd = flushing.front().copy.Descriptor()] { return ::syncfs(fd) == 0; });
  };
  for (size_t i = 0; i < n && !Terminated(); ++i) {
    if (Job.Cancelled()) {
      Terminate();
      break;
    }
    const std::string& source = FilesList[i];
    TPendingCopy copy;
    int64_t bytes = 0;
    if (!IsVideoFileName(source)) {
      FileName = targets.TargetFor(fs::path(source).filename().string());
      if (!FileName.empty()) {
        const TFileCopyResult result = CopyFileToTemporary(
            source, FileName, copy,
            [this, &bytes](int64_t total, int64_t done, int64_t, int64_t, uint32_t, uint32_t reason) {
              bytes = total;
              return reason == CALLBACK_CHUNK_FINISHED ? CopyCallback(total, done) : PROGRESS_CONTINUE;
            },
            &ApiCancel);
        // The name is taken now, so that a second photo of that name never lands on it.
        if (result.Copied) targets.Written(FileName);
        else if (!result.Cancelled) NotImported.push_back(source + ": " + result.Reason);
      }
    }
    if (copy.Empty()) {
      // Nothing to flush for this one: the photos before it are done first, to keep the order.
      flush_group();
      finish_flushing();
      ReportCopyProgress(i, n, source);
      continue;
    }
    group.push_back({i, std::move(copy)});
    group_bytes += bytes;
    if (group_bytes >= kGroupBytes || group.size() >= kGroupFiles) flush_group();
  }
  flush_group();
  finish_flushing();
  ReportNotImported(Job, NotImported);
  Job.SetProgress(201);
  SynchronizeReport(Job);
}
