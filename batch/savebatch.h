// What the save threads of one batch share: the files still to be saved, taken one at a time
// from one queue, so no thread stands idle while another still holds several files; the
// batch's settings, adjustments and watermarks, read only; the save folder, made once when
// the first file goes there; and the files that could not be saved, with the reason.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/filefailures.h"
#include "app/imptypes.h"
#include "app/options.h"
#include "batch/saveoutput.h"

using TSaveFailure = TFileFailure;

class TSaveBatch {
 public:
  TSaveBatch(std::vector<TSaveJob> Jobs, std::shared_ptr<const TOptions> Settings, const TRenderOptions& ROptions,
             bool HaveEffects, bool ApplyAll, std::shared_ptr<const TWatermarksArray> Watermarks,
             std::atomic<bool>* Cancel);

  // The next file to save; nullptr once the queue is empty or the batch is cancelled.
  const TSaveJob* Next();
  size_t Count() const { return jobs_.size(); }
  // The frame's cancel flag, or Stop.
  bool Cancelled() const { return stop_ || (cancel_ && *cancel_); }
  // Cancels the batch as the frame's cancel button does.
  void Cancel() {
    stop_ = true;
    if (cancel_) *cancel_ = true;
  }
  // Cancels the batch without touching the frame's flag (the frame may be going).
  void Stop() { stop_ = true; }

  // Makes the folder an output goes into, with its missing parents, the first time a file
  // goes there. A folder that cannot be made cancels the whole batch; answers False then.
  bool MakeFolderFor(const std::string& Output);

  void AddFailure(const std::string& FileName, const std::string& Reason);
  std::vector<TSaveFailure> Failures() const;

  const TOptions& Settings() const { return *settings_; }
  const TRenderOptions RenderOptions;
  const bool HaveEffects;
  const bool ApplyAll;
  // JPEG files may be decoded at a reduced scale when they are reduced anyway.
  bool ScaledJpegDecoding = true;
  const TWatermarksArray& Watermarks() const { return *watermarks_; }

 private:
  std::vector<TSaveJob> jobs_;
  std::atomic<size_t> next_{0};
  std::shared_ptr<const TOptions> settings_;
  std::shared_ptr<const TWatermarksArray> watermarks_;
  std::atomic<bool>* cancel_;
  std::atomic<bool> stop_{false};
  std::mutex folder_mutex_;
  std::vector<std::string> made_folders_;
  mutable std::mutex failure_mutex_;
  std::vector<TSaveFailure> failures_;
};
