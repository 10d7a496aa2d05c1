// Moves files into a folder on a worker thread; a file whose name is taken there, or that
// cannot be moved, stays where it is.
#pragma once

#include "app/fileoperationthread.h"

class TMoveThread : public TFileOperationThread {
 public:
  // Destination: the folder with a trailing delimiter.
  TMoveThread(const std::vector<std::string>& FilesList, const std::string& Destination,
              std::atomic<Integer>* Percent, std::atomic<bool>* Cancel, TFileOperationReport Report);
  ~TMoveThread() override;

 protected:
  bool HandleFile(const std::string& FileName) override;

 private:
  std::string Dest;
};
