#include "batch/savethread.h"

#include <cstring>

#include "app/renderadjustments.h"
#include "batch/savepages.h"
#include "batch/saveresize.h"
#include "batch/watermark_draw.h"
#include "imageio/io/detect.h"
#include "imagebase/registry/file_types.h"
#include "platform/core/atomic_file.h"
#include "platform/core/exception.h"
#include "platform/core/stream.h"

TSaveThread::TSaveThread(std::shared_ptr<TSaveBatch> Batch, TReport FilePart)
    : TThread(true),
      batch_(std::move(Batch)),
      file_part_(std::move(FilePart)),
      IO(TPxImageIO::CreateFromBitmap(&Image)),
      Proc(&Image) {
  IO->SetAsyncMode(false);
  IO->Params().SetEnableAdjustOrientation(true);
}

TSaveThread::~TSaveThread() {
  Terminate();
  WaitFor();
}

void TSaveThread::Execute() {
  while (const TSaveJob* job = batch_->Next()) {
    try {
      SaveJob(*job);
    } catch (const std::exception& e) {
      batch_->AddFailure(job->Source, e.what());
    } catch (...) {
      batch_->AddFailure(job->Source, "unknown error");
    }
  }
}

void TSaveThread::FinishFilePart() {
  if (file_part_) Synchronize(file_part_);
}

void TSaveThread::SaveJob(const TSaveJob& Job) {
  LoadUpright(Job.Source);
  FinishFilePart();
  if (IO->Aborting() || Image.IsEmpty()) {
    const std::string why = IO->LastFailureReason();
    batch_->AddFailure(Job.Source, why.empty() ? "The file could not be read." : "The file could not be read: " + why);
    return;
  }
  // The steps run in the order the viewer composes its picture: the photo with its one-shot
  // effects and its rotation, the watermarks over it, the colour adjustments over both.
  // So the watermarks land where the viewer showed them, upright.
  if (batch_->HaveEffects) {
    if (!batch_->ApplyAll) ResizeImage();
    ApplyAutoEffects();
    FinishFilePart();
    Rotate();
    DrawWatermarks();
    FinishFilePart();
    ApplyAdjustments();
    FinishFilePart();
  } else {
    ResizeImage();
    FinishFilePart();
    FinishFilePart();
    DrawWatermarks();
    FinishFilePart();
  }
  WriteOutput(Job);
  FinishFilePart();
}

void TSaveThread::LoadUpright(const std::string& FileName) {
  const TIOJPEGScale scale = ReducedJpegScale(FileName);
  TIOParamsVals& params = IO->Params();
  params.SetEnableAdjustOrientation(true);
  params.SetJPEG_Scale(scale);
  params.SetWidth(0);
  params.SetHeight(0);
  params.SetJPEG_Scale_Used(1);
  Image.FreeImage();
  IO->LoadFromFile(FileName, -1);
}

// A JPEG that is reduced to half its size or less may be decoded by the library at 1/2 or
// 1/4 of its size, as long as that still holds the pixels of the result; its size comes
// from its header, read first.
TIOJPEGScale TSaveThread::ReducedJpegScale(const std::string& FileName) {
  if (!batch_->ScaledJpegDecoding || batch_->ApplyAll) return ioJPEG_FULLSIZE;
  if (BatchDecodeFloor(batch_->Settings()).Width <= 0) return ioJPEG_FULLSIZE;
  if (DetectFileFileType(FileName, true) != ftJPEG) return ioJPEG_FULLSIZE;
  IO->ParamsFromFileFormat(FileName, ftJPEG);
  if (IO->Aborting()) return ioJPEG_FULLSIZE;
  return BatchJpegScale(IO->Params().Width(), IO->Params().Height(), batch_->Settings());
}

void TSaveThread::ResizeImage() {
  if (batch_->Cancelled()) return;
  const TIOParamsVals& params = IO->Params();
  // A photo decoded at a reduced scale is resized to the size its full decode would get.
  int width = Image.Width(), height = Image.Height();
  if (params.JPEG_Scale_Used() > 1 && params.JPEG_OriginalWidth() > 0 && params.JPEG_OriginalHeight() > 0) {
    width = params.JPEG_OriginalWidth();
    height = params.JPEG_OriginalHeight();
  }
  const TResampleSize size = BatchResizeSize(width, height, batch_->Settings());
  if (size.Width == Image.Width() && size.Height == Image.Height()) return;
  if (!Resample(Image, size.Width, size.Height, batch_->Settings().ResizeFilter(), false))
    throw Exception("Not enough memory to resize the image.");
}

void TSaveThread::ApplyAutoEffects() {
  const TRenderOptions& o = batch_->RenderOptions;
  if (o.AutoEnhance) ApplyRenderEffect(Proc, reAutoEn);
  if (o.AutoWB) ApplyRenderEffect(Proc, reAutoWB);
  if (o.ImageEffect == pxBW) ApplyRenderEffect(Proc, reBW);
  else if (o.ImageEffect == pxSepia) ApplyRenderEffect(Proc, reSepia);
}

void TSaveThread::Rotate() {
  const Integer angle = batch_->RenderOptions.RotationAngle;
  if (angle != 0) Proc.Rotate(angle, false, pxrFast, TColor(-1));
}

void TSaveThread::DrawWatermarks() { ::DrawWatermarks(Image, batch_->Watermarks()); }

void TSaveThread::ApplyAdjustments() { ::ApplyAdjustments(Proc, batch_->RenderOptions); }

void TSaveThread::WriteOutput(const TSaveJob& Job) {
  if (batch_->Cancelled()) return;
  const TOptions& settings = batch_->Settings();
  const Integer file_type = OutputFileType(Job.Output, settings, batch_->ApplyAll);
  if (file_type == 0) throw Exception("No image format writes \"" + Job.Output + "\".");
  TIOParamsVals& params = IO->Params();
  params.UpdateEXIFThumbnail(ExifThumbnailWidth(Image.Width()), -1, rfTriangle);
  params.MatchEXIFPixelSize(Image.Width(), Image.Height());
  SetOutputParams(params, settings, batch_->ApplyAll);
  // Written over itself, a file of several pages keeps those it did not show.
  if (Job.Output == Job.Source && params.ImageCount() > 1) return ReplaceSavedPage(*IO, Job.Output, file_type);
  // The whole file is made in memory first and then written beside the output and renamed
  // over it: a failure, a full disk or a cancel leaves the former file whole.
  TMemoryStream encoded;
  IO->SaveToStream(encoded, file_type);
  if (IO->Aborting() || encoded.Size() == 0) throw Exception("The image could not be encoded.");
  if (Job.Output != Job.Source && !batch_->MakeFolderFor(Job.Output)) return;
  if (const int error = ReplaceFileContents(Job.Output, encoded.Memory(), size_t(encoded.Size())))
    throw Exception("Cannot create file \"" + Job.Output + "\". " + std::strerror(error));
}
