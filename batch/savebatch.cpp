/*
 * Hands out the jobs of one batch to several save threads and gathers what went wrong. The queue
 * is an atomic counter over a job list fixed at construction, so taking a job needs no lock.
 * Folder making and the failure list have a mutex each, and a folder that cannot be made is
 * recorded as a failure and cancels the batch.
 */
#include "batch/savebatch.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

TSaveBatch::TSaveBatch(std::vector<TSaveJob> Jobs, std::shared_ptr<const TOptions> Settings,
                       const TRenderOptions& ROptions, bool HaveEffects, bool ApplyAll,
                       std::shared_ptr<const TWatermarksArray> Watermarks, std::atomic<bool>* Cancel)
    : RenderOptions(ROptions),
      HaveEffects(HaveEffects),
      ApplyAll(ApplyAll),
      jobs_(std::move(Jobs)),
      settings_(std::move(Settings)),
      watermarks_(Watermarks ? std::move(Watermarks) : std::make_shared<const TWatermarksArray>()),
      cancel_(Cancel) {}

const TSaveJob* TSaveBatch::Next() {
  if (Cancelled()) return nullptr;
  // The atomic step gives each caller its own index, so no job goes out twice. The counter may
  // pass the end: with 3 jobs the fourth call gets index 3 and nullptr.
  const size_t index = next_++;
  return index < jobs_.size() ? &jobs_[index] : nullptr;
}

bool TSaveBatch::MakeFolderFor(const std::string& Output) {
  const fs::path folder = fs::path(Output).parent_path();
  if (folder.empty()) return true;
  std::lock_guard lock(folder_mutex_);
  if (std::find(made_folders_.begin(), made_folders_.end(), folder.string()) != made_folders_.end()) return true;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) {
      AddFailure(Output, "Cannot create folder \"" + folder.string() + "\". " + ec.message());
      Cancel();
      return false;
    }
  }
  // Noted only once the folder stands, so later files bound for it skip the disk.
  made_folders_.push_back(folder.string());
  return true;
}

void TSaveBatch::AddFailure(const std::string& FileName, const std::string& Reason) {
  std::lock_guard lock(failure_mutex_);
  failures_.push_back({FileName, Reason});
}

std::vector<TSaveFailure> TSaveBatch::Failures() const {
  std::lock_guard lock(failure_mutex_);
  return failures_;
}
