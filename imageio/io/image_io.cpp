#include "imageio/io/image_io.h"

#include "codecs/more/pdf/pdf.h"
#include "codecs/more/postscript/postscript.h"
#include "imageio/io/async_thread.h"
#include "imageio/io/save_file_stream.h"

TPxImageIO::TPxImageIO()
    : fOwnBitmap(std::make_unique<TPxBitmap>()), fPxBitmap(fOwnBitmap.get()) {
  // The parameters object sets the image layer up on its first use.
  fParams = std::make_unique<TIOParamsVals>(this);
  fOnIntProgress = [this](void* Sender, Integer per) { ReportProgress(Sender, per); };
}

std::unique_ptr<TPxImageIO> TPxImageIO::CreateFromBitmap(TPxBitmap* Bitmap) {
  auto io = std::make_unique<TPxImageIO>();
  io->SetAttachedPxBitmap(Bitmap);
  return io;
}

TPxImageIO::~TPxImageIO() {
  // A suspended worker would never end.
  ResumeThreads();
  WaitThreads(false);
  JoinEndedWorkers();
  // A document left open is completed, not lost; nothing may leave a destructor.
  try {
    ClosePSFile();
  } catch (...) {
  }
  try {
    ClosePDFFile();
  } catch (...) {
  }
  DropView();
}

// --- Attachment --------------------------------------------------------------------------

void TPxImageIO::DetachViewEvents() {
  if (fPxImageView && fPxImageViewBitmapChangeHandle)
    fPxImageView->RemoveBitmapChangeEvent(fPxImageViewBitmapChangeHandle);
  fPxImageViewBitmapChangeHandle = nullptr;
}

void TPxImageIO::DropView() {
  DetachViewEvents();
  if (fPxImageView && fPxImageViewFreeHandle) fPxImageView->RemoveFreeNotification(fPxImageViewFreeHandle);
  fPxImageViewFreeHandle = nullptr;
  fPxImageView = nullptr;
}

void TPxImageIO::UseOwnBitmap() {
  if (!fOwnBitmap) fOwnBitmap = std::make_unique<TPxBitmap>();
  fPxBitmap = fOwnBitmap.get();
}

void TPxImageIO::SetPxBitmap(TPxBitmap* Value) {
  DetachViewEvents();
  // Handing the object its own container back must not free it under its feet.
  if (Value && Value == fOwnBitmap.get()) return;
  fOwnBitmap.reset();
  fPxBitmap = Value;
}

void TPxImageIO::SetAttachedPxBitmap(TPxBitmap* Value) {
  DetachViewEvents();
  if (!Value && fPxImageView) return;
  SetPxBitmap(Value);
  if (Value) DropView();
}

void TPxImageIO::SetAttachedPxImage(TPxViewLink* Value) {
  DropView();
  fPxImageView = Value;
  if (!Value) {
    UseOwnBitmap();
    return;
  }
  if (TPxBitmap* viewBitmap = Value->ViewBitmap()) {
    fOwnBitmap.reset();
    fPxBitmap = viewBitmap;
  } else {
    UseOwnBitmap();
  }
  fPxImageViewFreeHandle = Value->AddFreeNotification([this](TPxViewLink*) { ViewFreed(); });
  fPxImageViewBitmapChangeHandle = Value->RegisterBitmapChangeEvent(
      [this](TPxViewLink* Sender, bool Destroying) { ViewBitmapChanged(Sender, Destroying); });
}

void TPxImageIO::ViewFreed() {
  if (!fPxImageView) return;
  // Workers may be writing the view's container: they stop before it goes.
  TPxBitmap* viewBitmap = fPxImageView->ViewBitmap();
  WaitThreads(true);
  // The view's handles die with it; nothing is withdrawn from a view that is going.
  fPxImageViewBitmapChangeHandle = nullptr;
  fPxImageViewFreeHandle = nullptr;
  fPxImageView = nullptr;
  if (fPxBitmap == viewBitmap || !fPxBitmap) UseOwnBitmap();
}

void TPxImageIO::ViewBitmapChanged(TPxViewLink* Sender, bool Destroying) {
  if (Destroying) {
    ViewFreed();
    return;
  }
  if (!fPxImageView || Sender != fPxImageView) return;
  if (TPxBitmap* viewBitmap = fPxImageView->ViewBitmap()) {
    fOwnBitmap.reset();
    fPxBitmap = viewBitmap;
  } else {
    UseOwnBitmap();
  }
  // Both read first: each setter hands its value back to the view.
  const Integer dpiX = fPxImageView->ViewDpiX(), dpiY = fPxImageView->ViewDpiY();
  fParams->SetDpiX(dpiX);
  fParams->SetDpiY(dpiY);
}

// --- Properties --------------------------------------------------------------------------

void TPxImageIO::SetAborting(bool Value) {
  if (Value) fCancelCount.fetch_add(1);
  fAborting.store(Value);
}

TColor TPxImageIO::Background() const {
  return fPxImageView ? fPxImageView->ViewBackground() : fBackground;
}

void TPxImageIO::SetBackground(TColor Value) {
  if (!fPxImageView) fBackground = Value;
  else if (!fPxImageView->IsThumbnailGrid() && fChangeBackground) fPxImageView->SetViewBackground(Value);
}

bool TPxImageIO::HasImageView() const { return fPxImageView && !fPxImageView->IsThumbnailGrid(); }

void TPxImageIO::ParamsOwnerDpiXChanged(Integer dpi) {
  if (HasImageView()) fPxImageView->SetViewDpi(dpi, fPxImageView->ViewDpiY());
}

void TPxImageIO::ParamsOwnerDpiYChanged(Integer dpi) {
  if (HasImageView()) fPxImageView->SetViewDpi(fPxImageView->ViewDpiX(), dpi);
}
