/*
 * Supplies the step for one file, a move into Dest under the same name.
 */
#include "app/movethread.h"

#include <filesystem>

#include "platform/os/filemove.h"

TMoveThread::TMoveThread(const std::vector<std::string>& FilesList, const std::string& Destination,
                         std::atomic<Integer>* Percent, std::atomic<bool>* Cancel, TFileOperationReport Report)
    : TFileOperationThread(FilesList, Percent, Cancel, std::move(Report)), Dest(Destination) {}

TMoveThread::~TMoveThread() {
  // The loop reads the destination: it ends before the destination goes.
  Terminate();
  if (!FreeOnTerminate && !Finished()) WaitFor();
}

bool TMoveThread::HandleFile(const std::string& FileName) {
  // The two parts are joined as plain text, so "/a/" and "/b/x.jpg" give "/a/x.jpg".
  return MoveFileNoReplace(FileName, Dest + std::filesystem::path(FileName).filename().string());
}
