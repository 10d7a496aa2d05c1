// How the end of a load or save, its progress and a changed image reach the user: directly
// on the operation's thread, or as messages to the attached view when a worker runs it.
#include "imageio/io/image_io.h"
#include "imageio/io/failure_reasons.h"
#include "platform/core/log.h"

void TPxImageIO::Update() {
  if (!fPxImageView) return;
  if (!InWorkerThread()) fPxImageView->Repaint();
  else if (fPxImageView->HasParentWindow()) fPxImageView->PostMessage(PXM_REPAINT, 0);
  fPxImageView->ImageChange();
}

void TPxImageIO::ReportProgress(void* Sender, Integer per) {
  const bool onWorker = InWorkerThread();
  if (onWorker) PausePoint();
  if (!OnProgress) return;
  if (onWorker && fPxImageView && fPxImageView->HasParentWindow())
    fPxImageView->PostMessage(PXM_PROGRESS, per);
  else
    OnProgress(Sender, per);
}

void TPxImageIO::NoteEndOfWork() {
  if (!Aborting()) return;
  if (fCancelCount.load() != fOperationCancelCount) fFailureReason.Note(kCancelledReason);
  const std::string why = fFailureReason.Text();
  if (why.empty() || why == kCancelledReason) return;
  LogLine(fOperationFile.empty() ? why : "\"" + fOperationFile + "\": " + why);
}

void TPxImageIO::SignalWorkDone() {
  NoteEndOfWork();
  fOnIntProgress(this, 100);
  if (!OnFinishWork) return;
  if (fPxImageView && fPxImageView->HasParentWindow() && InWorkerThread())
    fPxImageView->PostMessage(PXM_WORKDONE, 0);
  else
    OnFinishWork(this);
}

bool TPxImageIO::ProgressAndContinue(Integer per) {
  fOnIntProgress(this, per);
  return !Aborting();
}

void TPxImageIO::SyncViewDpi() {
  if (!HasImageView()) return;
  fPxImageView->SetViewDpi(fParams->DpiX(), fParams->DpiY());
}
