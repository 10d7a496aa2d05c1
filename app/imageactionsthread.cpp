#include "app/imageactionsthread.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "app/filenames.h"
#include "imageio/registry/file_types.h"
#include "imageio/io/detect.h"
#include "imageio/io/image_io.h"
#include "imageio/formats/jpeg_lossless.h"
#include "imageio/registry/registry.h"
#include "platform/core/atomic_file.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/orientation.h"

namespace {

// The orientation codes that turn a picture a quarter turn to the left and to the right.
constexpr int kTurnLeft = 8;
constexpr int kTurnRight = 6;

// A free name beside FileName that keeps its extension, so that the writer chosen by the
// extension is the file's own; a leading dot keeps it out of the browser's listing.
std::string TemporaryBeside(const std::string& FileName) {
  namespace fs = std::filesystem;
  const fs::path path(FileName);
  std::error_code ec;
  for (int n = 0; n < 10000; ++n) {
    const fs::path candidate = path.parent_path() / ("." + path.stem().string() + ".turning" + std::to_string(n) +
                                                     path.extension().string());
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate.string();
  }
  return std::string();
}

// Puts the finished temporary file in the photo's place: flushed to the disk first and with
// the photo's permissions, so that the photo is either the old one or the whole new one.
bool ReplaceWith(const std::string& Temporary, const std::string& FileName) {
  struct stat original;
  return ::stat(FileName.c_str(), &original) == 0 && ::chmod(Temporary.c_str(), original.st_mode & 07777) == 0 &&
         FlushFileToDisk(Temporary) && ::rename(Temporary.c_str(), FileName.c_str()) == 0;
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
    case iaRotateLeft: return RotateFile(FileName, true);
    case iaRotateRight: return RotateFile(FileName, false);
    case iaDelete:
    case iaDeleteSelectionAndFile: return DeleteAsAnswered(FileName, DeleteAnswer);
    case iaDeleteSelection: return true;
  }
  return false;
}

bool TImageActionsThread::RotateFile(const std::string& FileName, bool Left) {
  // JPEG files turn without decoding, so they lose nothing; their EXIF orientation and
  // thumbnail follow the turn. What the bytes hold decides, whatever the name says.
  if (DetectFileFileType(FileName, false) == ftJPEG)
    return TransformJpegFileInPlace(FileName, Left ? jtRotate270 : jtRotate90, false, jmCopyAll, TRect{}, true);
  // The others are written back by the writer of their extension.
  if (!FindFormatByExtension(LowerExtension(FileName))) return false;
  ImageIO->LoadFromFile(FileName);
  if (ImageIO->Aborting() || TempBitmap->IsEmpty()) return false;
  // Writing back one picture would drop the other pages of a multi-page file or the frames
  // of an animation: such a file is left as it is.
  if (ImageIO->Params().ImageCount() > 1) return false;
  if (!PxApplyExifOrientation(*TempBitmap, Left ? kTurnLeft : kTurnRight)) return false;
  const std::string temporary = TemporaryBeside(FileName);
  if (temporary.empty()) return false;
  ImageIO->SaveToFile(temporary);
  if (!ImageIO->Aborting() && ReplaceWith(temporary, FileName)) return true;
  std::remove(temporary.c_str());
  return false;
}
