/*
 * Applies one effect, or a list of them in order, to a bitmap on a worker thread. Execute passes
 * each effect to ApplyRenderEffect with the shared Proc, whose OnProgress leads to ProcProgress;
 * that stores an overall percentage in CurProgress and sends a report. After success or an
 * exception alike, Execute ends with 100 and a report with Done true.
 */
#include "batch/renderthread.h"

#include <algorithm>

#include "app/renderadjustments.h"
#include "platform/pximage/image_proc.h"

// Each effect has an equal share of the whole. With Index 1 of Count 3 and Percent 50, (100 + 50)
// / 3 gives 50. An empty list counts as finished, which also avoids dividing by zero.
Integer RenderListProgress(size_t Index, size_t Count, Integer Percent) {
  if (Count == 0) return 100;
  const double done = double(std::min(Index, Count)) * 100 + std::clamp<Integer>(Percent, 0, 100);
  return Integer(std::clamp<Int64>(Round(done / double(Count)), 0, 100));
}

// Progress is kept as a pointer and written until Execute ends, so its target must outlive the
// run.
TRenderThread::TRenderThread(TPxBitmap* Bitmap, TRenderEffect Effect, std::atomic<Integer>* Progress,
                             TFileOperationReport Report)
    : TThread(true),
      Proc(std::make_unique<TPxImageProc>(Bitmap)),
      CurEffect(Effect),
      SingleMode(true),
      CurProgress(Progress),
      report_(std::move(Report)) {
  Proc->OnProgress = [this](void*, Integer per) { ProcProgress(per); };
}

TRenderThread::TRenderThread(TPxBitmap* Bitmap, const std::vector<TRenderEffect>& List, std::atomic<Integer>* Progress,
                             TFileOperationReport Report)
    : TThread(true),
      Proc(std::make_unique<TPxImageProc>(Bitmap)),
      SingleMode(false),
      CurProgress(Progress),
      Effects(List),
      report_(std::move(Report)) {
  Proc->OnProgress = [this](void*, Integer per) { ProcProgress(per); };
}

// The wait belongs here, while Proc, Effects and report_ still exist; members are destroyed before
// the base class's destructor runs.
TRenderThread::~TRenderThread() {
  Terminate();
  WaitFor();
}

std::string TRenderThread::Failure() const {
  std::lock_guard lock(failure_mutex_);
  return failure_;
}

void TRenderThread::Execute() {
  try {
    if (SingleMode) {
      ApplyRenderEffect(*Proc, CurEffect);
    } else {
      // The counter is a member so that ProcProgress can tell which effect a percentage belongs
      // to.
      for (current_ = 0; current_ < Effects.size(); ++current_) {
        ApplyRenderEffect(*Proc, Effects[current_]);
        *CurProgress = RenderListProgress(current_ + 1, Effects.size(), 0);
        UpdateProgress(false);
      }
    }
  } catch (const std::exception& e) {
    std::lock_guard lock(failure_mutex_);
    failure_ = e.what();
  } catch (...) {
    std::lock_guard lock(failure_mutex_);
    failure_ = "The effect could not be applied.";
  }
  // The viewer stays locked until this report, so it comes also after a failure.
  *CurProgress = 100;
  // Any failure text is stored by now, so the receiver can read Failure when Done is true.
  UpdateProgress(true);
}

void TRenderThread::ProcProgress(Integer per) {
  if (SingleMode) {
    *CurProgress = std::clamp<Integer>(per, 0, 100);
    // At 100 no report goes out from here, since Execute sends the final one itself.
    if (per < 100) UpdateProgress(false);
  } else {
    *CurProgress = RenderListProgress(current_, Effects.size(), per);
    UpdateProgress(false);
  }
}

void TRenderThread::UpdateProgress(bool Done) {
  if (report_) Synchronize([this, Done] { report_(Done); });
}
