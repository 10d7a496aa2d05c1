// Rotates files a quarter turn or deletes them on a worker thread. Each worker reads and
// writes through an image I/O object of its own.
#pragma once

#include <memory>
#include <vector>

#include "app/deletequestion.h"
#include "app/filefailures.h"
#include "app/fileoperationthread.h"
#include "app/imptypes.h"

class TPxBitmap;
class TPxImageIO;

class TImageActionsThread : public TFileOperationThread {
 public:
  TImageActionsThread(const std::vector<std::string>& FilesList, TImageAction ActionType,
                      std::atomic<Integer>* Percent, std::atomic<bool>* Cancel, TFileOperationReport Report);
  ~TImageActionsThread() override;

  // Where deleted files go, as the user answered: the trash, or for good where it has none.
  TDeleteAnswer DeleteAnswer = TDeleteAnswer::ToTrash;

  // The files that could not be turned, with the reason. Read it from a report: the worker
  // waits while its report runs, and adds nothing after its last one.
  const std::vector<TFileFailure>& Failures() const { return failures_; }

 protected:
  bool HandleFile(const std::string& FileName) override;

 private:
  // Empty once the file is turned; otherwise why it was left as it was.
  std::string RotateFile(const std::string& FileName, bool Left);
  std::string RotateJpeg(const std::string& FileName, bool Left);
  std::string RotatePicture(const std::string& FileName, bool Left);

  TImageAction Action;
  std::unique_ptr<TPxBitmap> TempBitmap;
  std::unique_ptr<TPxImageIO> ImageIO;
  std::vector<TFileFailure> failures_;
};
