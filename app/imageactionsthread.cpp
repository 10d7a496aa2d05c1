#include "app/imageactionsthread.h"

#include "app/filenames.h"
#include "codecs/photo/jpeg/jpeg_transform_compose.h"
#include "imageio/registry/file_types.h"
#include "imageio/io/detect.h"
#include "imageio/io/image_io.h"
#include "imageio/formats/jpeg_lossless.h"
#include "imageio/registry/registry.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/orientation.h"

namespace {

// The orientation codes that turn a picture a quarter turn to the left and to the right.
constexpr int kTurnLeft = 8;
constexpr int kTurnRight = 6;

}  // namespace

TImageActionsThread::TImageActionsThread(const std::vector<std::string>& FilesList, TImageAction ActionType,
                                         std::atomic<Integer>* Percent, std::atomic<bool>* Cancel,
                                         TFileOperationReport Report)
    : TFileOperationThread(FilesList, Percent, Cancel, std::move(Report)),
      Action(ActionType),
      TempBitmap(std::make_unique<TPxBitmap>()),
      ImageIO(TPxImageIO::CreateFromBitmap(TempBitmap.get())) {}

TImageActionsThread::~TImageActionsThread() {
  // The loop uses the I/O object: it ends before the object goes.
  Terminate();
  if (!FreeOnTerminate && !Finished()) WaitFor();
}

bool TImageActionsThread::HandleFile(const std::string& FileName) {
  switch (Action) {
    case iaRotateLeft: return RotateFile(FileName, true);
    case iaRotateRight: return RotateFile(FileName, false);
    case iaDelete:
    case iaDeleteSelectionAndFile: return DeleteAsAnswered(FileName, DeleteAnswer);
    case iaDeleteSelection: return true;
  }
  return false;
}

bool TImageActionsThread::RotateFile(const std::string& FileName, bool Left) {
  // What the bytes hold decides, whatever the name says.
  if (DetectFileFileType(FileName, false) == ftJPEG) {
    // A JPEG turns without being decoded, so it loses nothing. The user sees it as its EXIF
    // orientation shows it: the stored picture is brought upright and turned in one
    // transform, and the orientation becomes 1 (the thumbnail following), so it shows turned
    // by the quarter asked and by nothing more.
    TIOParamsVals& params = ImageIO->Params();
    // The orientation as the file states it, not as a reader that applied it reports it.
    params.SetEnableAdjustOrientation(false);
    ImageIO->ParamsFromFileFormat(FileName, ftJPEG);
    if (ImageIO->Aborting()) return false;
    const Integer orientation = params.EXIF_HasEXIFData() ? params.EXIF_Orientation() : 1;
    const Integer transform =
        ComposeJpegTransforms(JpegTransformOfOrientation(orientation), Left ? jtRotate270 : jtRotate90);
    return TransformJpegFileInPlace(FileName, transform, false, jmCopyAll, TRect{}, true);
  }
  // The others are decoded as the viewer shows them (upright by their orientation, where
  // their reader follows one), turned, and written back upright by the writer of their
  // extension.
  if (!FindFormatByExtension(LowerExtension(FileName))) return false;
  TIOParamsVals& params = ImageIO->Params();
  params.SetEnableAdjustOrientation(true);
  ImageIO->LoadFromFile(FileName);
  if (ImageIO->Aborting() || TempBitmap->IsEmpty()) return false;
  // Writing back one picture would drop the other pages of a multi-page file or the frames
  // of an animation: such a file is left as it is.
  if (params.ImageCount() > 1) return false;
  if (!PxApplyExifOrientation(*TempBitmap, Left ? kTurnLeft : kTurnRight)) return false;
  // The picture now lies as it is to be shown: written with its old orientation, it would be
  // turned by it once more.
  params.SetEXIF_Orientation(1);
  // The save writes beside the photo and takes its place only once whole and on the disk,
  // with its permissions: the photo is either the old one or the whole new one.
  ImageIO->SaveToFile(FileName);
  return !ImageIO->Aborting();
}
