// Copies the photos a card search found into the import folder, asking before overwriting,
// and deletes from the card, if asked, each photo whose copy arrived whole. Progress: 100
// plus the share of files done, 201 at the end.
#pragma once

#include <vector>

#include "import/importjob.h"
#include "platform/core/thread.h"
#include "platform/os/filecopy.h"

class TCopyThread : public TThread {
 public:
  // Created suspended; the creator calls Start.
  TCopyThread(std::vector<std::string> FList, TImportJob job);
  ~TCopyThread() override;

 protected:
  void Execute() override;

 private:
  TCopyProgressAnswer CopyCallback(int64_t TotalFileSize, int64_t TotalBytesTransferred);
  void ReportCopyProgress(size_t i, size_t n, const std::string& source);

  std::vector<std::string> FilesList;
  TImportJob Job;
  std::atomic<bool> ApiCancel{false};
  std::string FileName;
  std::vector<std::string> NotImported;
};
