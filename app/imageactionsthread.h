// Rotates files a quarter turn or deletes them on a worker thread. Each worker reads and
// writes through an image I/O object of its own.
#pragma once

#include <memory>

#include "app/deletequestion.h"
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

 protected:
  bool HandleFile(const std::string& FileName) override;

 private:
  bool RotateFile(const std::string& FileName, bool Left);

  TImageAction Action;
  std::unique_ptr<TPxBitmap> TempBitmap;
  std::unique_ptr<TPxImageIO> ImageIO;
};
