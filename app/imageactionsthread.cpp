#include "app/imageactionsthread.h"

#include <exception>

#include "app/filenames.h"
#include "codecs/photo/jpeg/jpeg_transform_compose.h"
#include "imageio/formats/jpeg_lossless.h"
#include "imageio/io/detect.h"
#include "imageio/io/image_io.h"
#include "imagebase/registry/file_types.h"
#include "imagebase/registry/registry.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/orientation.h"

namespace {

// The orientation codes that turn a picture a quarter turn to the left and to the right.
constexpr int kTurnLeft = 8;
constexpr int kTurnRight = 6;

// The reader's or writer's reason, or a general one where it gave none.
std::string ReasonOr(const TPxImageIO& io, const std::string& general) {
  const std::string reason = io.LastFailureReason();
  return reason.empty() ? general : reason;
}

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
    case iaRotateLeft:
    case iaRotateRight: {
      std::string reason;
      try {
        reason = RotateFile(FileName, Action == iaRotateLeft);
      } catch (const std::exception& e) {
        reason = e.what();
      } catch (...) {
        reason = "unknown error";
      }
      if (!reason.empty()) failures_.push_back({FileName, reason});
      return reason.empty();
    }
    case iaDelete:
    case iaDeleteSelectionAndFile: return DeleteAsAnswered(FileName, DeleteAnswer);
    case iaDeleteSelection: return true;
  }
  return false;
}

std::string TImageActionsThread::RotateFile(const std::string& FileName, bool Left) {
  // What the bytes hold decides, whatever the name says.
  if (DetectFileFileType(FileName, false) == ftJPEG) return RotateJpeg(FileName, Left);
  return RotatePicture(FileName, Left);
}

// A JPEG turns without being decoded, so it loses nothing. The user sees it as its EXIF
// orientation shows it: the stored picture is brought upright and turned in one transform,
// and the orientation becomes 1 (the thumbnail following), so it shows turned by the quarter
// asked and by nothing more.
std::string TImageActionsThread::RotateJpeg(const std::string& FileName, bool Left) {
  TIOParamsVals& params = ImageIO->Params();
  // The orientation as the file states it, not as a reader that applied it reports it.
  params.SetEnableAdjustOrientation(false);
  ImageIO->ParamsFromFileFormat(FileName, ftJPEG);
  if (ImageIO->Aborting()) return ReasonOr(*ImageIO, "The file could not be read.");
  const Integer orientation = params.EXIF_HasEXIFData() ? params.EXIF_Orientation() : 1;
  const Integer transform =
      ComposeJpegTransforms(JpegTransformOfOrientation(orientation), Left ? jtRotate270 : jtRotate90);
  std::string reason;
  if (!TransformJpegFileInPlace(FileName, transform, false, jmCopyAll, TRect{}, true, &reason))
    return reason.empty() ? "The picture could not be turned." : reason;
  return {};
}

// The others are decoded as the viewer shows them (upright by their orientation, where their
// reader follows one), turned, and written back upright by the writer of their extension.
std::string TImageActionsThread::RotatePicture(const std::string& FileName, bool Left) {
  if (!FindFormatByExtension(LowerExtension(FileName))) return "No image format writes \"" + FileName + "\".";
  TIOParamsVals& params = ImageIO->Params();
  params.SetEnableAdjustOrientation(true);
  ImageIO->LoadFromFile(FileName);
  if (ImageIO->Aborting() || TempBitmap->IsEmpty()) return ReasonOr(*ImageIO, "The file could not be read.");
  // Writing back one picture would drop the other pages of a multi-page file or the frames
  // of an animation: such a file is left as it is.
  if (const Integer count = params.ImageCount(); count > 1)
    return "It holds " + std::to_string(count) + (params.FileType() == ftGIF ? " frames" : " pages") +
           ", and a turn would keep only the first.";
  if (!PxApplyExifOrientation(*TempBitmap, Left ? kTurnLeft : kTurnRight))
    return "There is not enough memory to turn the picture.";
  // The picture now lies as it is to be shown: written with its old orientation, it would be
  // turned by it once more.
  params.SetEXIF_Orientation(1);
  // The save writes beside the photo and takes its place only once whole and on the disk,
  // with its permissions: the photo is either the old one or the whole new one.
  ImageIO->SaveToFile(FileName);
  if (ImageIO->Aborting()) return ReasonOr(*ImageIO, "The turned picture could not be written.");
  return {};
}
