// The viewer's one-shot effects (auto enhance, automatic white balance, black and white,
// sepia) applied to the photo on a worker thread, in place, with progress for the viewer.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/fileoperationthread.h"
#include "app/imptypes.h"
#include "platform/core/thread.h"

class TPxBitmap;
class TPxImageProc;

// The progress of a list of Count effects while the one at Index (from 0) stands at its
// own Percent: Round((Index × 100 + Percent) / Count), never outside 0-100.
Integer RenderListProgress(size_t Index, size_t Count, Integer Percent);

class TRenderThread : public TThread {
 public:
  // One effect: the progress is the processor's own percentage.
  TRenderThread(TPxBitmap* Bitmap, TRenderEffect Effect, std::atomic<Integer>* Progress, TFileOperationReport Report);
  // A list of effects, each given an equal share of the progress.
  TRenderThread(TPxBitmap* Bitmap, const std::vector<TRenderEffect>& Effects, std::atomic<Integer>* Progress,
                TFileOperationReport Report);
  ~TRenderThread() override;

  // Why the effects stopped, empty when all of them ran; to be read once the final report
  // has come. The final report comes either way, with Progress at 100.
  std::string Failure() const;

 protected:
  void Execute() override;

 private:
  void ProcProgress(Integer per);
  void UpdateProgress(bool Done);

  std::unique_ptr<TPxImageProc> Proc;
  TRenderEffect CurEffect = reNone;
  bool SingleMode;
  std::atomic<Integer>* CurProgress;
  std::vector<TRenderEffect> Effects;
  size_t current_ = 0;  // the list's effect that runs
  TFileOperationReport report_;
  mutable std::mutex failure_mutex_;
  std::string failure_;
};
