#include "app/imageactionsthread.h"

#include "imageio/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "imageio/registry/registry.h"
#include "app/filenames.h"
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
  // JPEG files are turned without decoding, by the lossless transform; until the image
  // layer offers it they are left as they are rather than re-encoded with a loss.
  const TPxFileFormatInfo* format = FindFormatByExtension(LowerExtension(FileName));
  if (!format || format->FileType == ftJPEG) return false;
  ImageIO->LoadFromFile(FileName);
  if (ImageIO->Aborting() || TempBitmap->IsEmpty()) return false;
  if (!PxApplyExifOrientation(*TempBitmap, Left ? kTurnLeft : kTurnRight)) return false;
  ImageIO->SaveToFile(FileName);
  return !ImageIO->Aborting();
}
