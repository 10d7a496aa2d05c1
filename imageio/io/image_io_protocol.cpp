// The steps every load and every save share; each format's operation runs them with its own
// reader or writer call.
#include <cstring>

#include "imageio/io/dpi_fixups.h"
#include "imageio/io/image_io.h"
#include "imageio/io/async_thread.h"
#include "imageio/io/save_file_stream.h"
#include "imageio/io/stream_frame.h"
#include "imageio/io/failure_reasons.h"
#include "platform/core/stream.h"
#include "platform/core/text.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/mask.h"

TProgressRec TPxImageIO::MakeProgressRec() {
  TProgressRec rec;
  rec.fOnProgress = fOnIntProgress;
  rec.Sender = this;
  rec.Aborting = &fAborting;
  rec.Reason = &fFailureReason;
  return rec;
}

void TPxImageIO::BeginOperation(bool Initial) {
  // Deferred work counts cancels from the moment it was asked for, not from when its turn came.
  const TPxIOThread* worker = TPxIOThread::Current();
  fOperationCancelCount =
      worker && &worker->Owner() == this ? worker->CancelCountAtDeferral() : fCancelCount.load();
  fAborting.store(Initial || fCancelCount.load() != fOperationCancelCount);
  fFailureReason.Clear();
  fOperationFile.clear();
}

void TPxImageIO::MarkFailedByCurrentException() {
  try {
    throw;
  } catch (const std::exception& e) {
    MarkFailed(e.what());
  } catch (...) {
    MarkFailed("an unexpected error");
  }
}

void TPxImageIO::ClearAbortingUnlessCancelled() {
  fAborting.store(fCancelCount.load() != fOperationCancelCount);
}

bool TPxImageIO::PrepareBitmap(TSet<TPxPixelFormat> Allowed) {
  if (!fPxBitmap) return false;
  return Allowed.Empty() || Allowed.Contains(fPxBitmap->PixelFormat());
}

const char* TPxImageIO::SaveRefusal() const {
  if (!fPxBitmap) return kNoImageReason;
  if (fPxBitmap->IsEmpty()) return kEmptyImageReason;
  return nullptr;
}

void TPxImageIO::ApplyDefaultDpi() { FillMissingDpi(*fParams); }

void TPxImageIO::ApplyAutoAdjustDpi() {
  if (!PrepareBitmap({})) return;
  TPxBitmap& image = *fPxBitmap;
  TIOParamsVals& p = *fParams;
  if (image.Width() <= 0 || image.Height() <= 0) return;
  TSquarePixels target;
  if (!SquarePixelTarget(p.Width(), p.Height(), p.DpiX(), p.DpiY(), target)) return;
  TPxBitmap stretched;
  // An image too large to stretch keeps its pixels and its parameters.
  if (!StretchToSquarePixels(image, target.Width, target.Height, fFilteredAdjustDPI, stretched)) return;
  image = std::move(stretched);
  // Written directly: the EXIF resolution keeps the stored values, and the view learns the
  // new resolution from SyncViewDpi.
  p.fDpiX = target.DpiX;
  p.fDpiY = target.DpiY;
  p.fWidth = target.Width;
  p.fHeight = target.Height;
}

void TPxImageIO::RunReader(TStream& Stream, const TLoadStep& Step) {
  fPxBitmap->RemoveAlphaChannel();
  TProgressRec progress = MakeProgressRec();
  std::unique_ptr<TPxMask> mask;
  Step.Read(Stream, *fPxBitmap, progress, mask);
  if (mask) fPxBitmap->CopyFromTPxMask(*mask);
}

void TPxImageIO::LoadFileProtocol(const std::string& FileName, const TLoadStep& Step) {
  BeginOperation(true);
  fOperationFile = FileName;
  if (!PrepareBitmap({})) return FailWork(kNoImageReason, FileName);
  fParams->ResetInfo();
  SignalingWork([&] {
    TPxWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    ClearAbortingUnlessCancelled();
    if (Aborting()) return;
    if (Step.BeforeRead) Step.BeforeRead();
    if (Step.FileBufferSize > 0) {
      TPxBufferedReadStream buffered(file, Step.FileBufferSize, PxGlobalSettings().UseRelativeStreams);
      RunReader(buffered, Step);
    } else {
      RunReader(file, Step);
    }
    FinishLoad(Step, FileName);
  });
}

void TPxImageIO::LoadStreamProtocol(TStream& Stream, const TLoadStep& Step) {
  BeginOperation(false);
  if (!PrepareBitmap({})) return FailWork(kNoImageReason);
  fParams->ResetInfo();
  SignalingWork([&] {
    if (Aborting()) return;
    if (Step.BeforeRead) Step.BeforeRead();
    RunReader(Stream, Step);
    FinishLoad(Step, std::string());
  });
}

void TPxImageIO::FinishLoad(const TLoadStep& Step, const std::string& FileName) {
  if (Step.DefaultDpi) ApplyDefaultDpi();
  if (Step.AutoDpi && fAutoAdjustDPI) ApplyAutoAdjustDpi();
  fParams->SetFileName(FileName);
  fParams->SetFileType(Step.FileType);
  if (Step.ViewDpi) SyncViewDpi();
  if (Step.AfterRead) Step.AfterRead();
  Update();
}

void TPxImageIO::ConvertForWriter(const TSaveStep& Step) {
  if (!Step.KeepFormats.Empty() && !Step.KeepFormats.Contains(fPxBitmap->PixelFormat()))
    fPxBitmap->SetPixelFormat(px24RGB);
}

void TPxImageIO::RunWriter(TStream& Stream, const TSaveStep& Step, bool Framed) {
  TProgressRec progress = MakeProgressRec();
  if (!Framed) {
    Step.Write(Stream, *fPxBitmap, progress);
    return;
  }
  // The frame's length is known only afterwards: 12 bytes are held for it first.
  const Int64 start = Stream.Position();
  Byte frame[kStreamFrameSize] = {};
  if (!SafeStreamWrite(Stream, progress, frame, kStreamFrameSize)) return;
  Step.Write(Stream, *fPxBitmap, progress);
  if (Step.FrameOnlySuccess && Aborting()) return;
  const Int64 end = Stream.Position();
  MakeStreamFrame(Step.FrameTag, uint32_t(end - start - kStreamFrameSize), frame);
  Stream.SetPosition(start);
  SafeStreamWrite(Stream, progress, frame, kStreamFrameSize);
  Stream.SetPosition(end);
}

void TPxImageIO::SaveFileProtocol(const std::string& FileName, const TSaveStep& Step) {
  BeginOperation(true);
  fOperationFile = FileName;
  if (const char* why = SaveRefusal()) return FailWork(why, FileName);
  SignalingWork([&] {
    // A save cancelled before it began leaves an existing file as it was.
    if (fCancelCount.load() != fOperationCancelCount) return;
    ConvertForWriter(Step);
    if (Step.BeforeWrite) Step.BeforeWrite();
    // An insert rewrites the file it reads; a save writes a new file beside the named one
    // that takes its place only when the writer has finished it.
    std::unique_ptr<TStream> file;
    TPxSaveFileStream* save = nullptr;
    if (Step.Insert) {
      file = std::make_unique<TPxWideFileStream>(FileName, fmOpenReadWrite);
    } else {
      auto replacement = std::make_unique<TPxSaveFileStream>(FileName);
      save = replacement.get();
      file = std::move(replacement);
    }
    ClearAbortingUnlessCancelled();
    if (Aborting()) return;
    {
      // Writers emit small pieces; the file sees them in large blocks.
      TPxBufferedWriteStream buffered(*file);
      RunWriter(buffered, Step, false);
      if (!buffered.Flush()) MarkFailed(kShortWriteReason);
    }
    if (!save || Aborting()) return;
    if (const int error = save->Commit())
      return MarkFailed(Format(kPutInPlaceReason, std::strerror(error)));
    fParams->SetFileName(FileName);
    fParams->SetFileType(Step.FileType);
  });
}

void TPxImageIO::SaveStreamProtocol(TStream& Stream, const TSaveStep& Step) {
  BeginOperation(false);
  if (const char* why = SaveRefusal()) return FailWork(why);
  SignalingWork([&] {
    if (Aborting()) return;
    ConvertForWriter(Step);
    if (Step.BeforeWrite) Step.BeforeWrite();
    RunWriter(Stream, Step, fStreamHeaders && Step.FrameTag);
  });
}
