// Downloads the pictures of one camera into the import folder, asking before overwriting,
// then deletes from the camera, if asked, the pictures this run brought over whole.
// Progress: 0 to 100 over the downloads (within each picture by its transfer), 100, then
// 100 to 199 while deleting, 201 at the end.
#pragma once

#include <vector>

#include "import/importjob.h"
#include "platform/core/thread.h"
#include "platform/os/camera.h"

class TCameraImportThread : public TThread {
 public:
  // Starts at once.
  TCameraImportThread(TCameraInfo camera, TImportJob job);
  ~TCameraImportThread() override;

 protected:
  void Execute() override;

 private:
  struct TFileEntry {
    TCameraItem Item;
    std::string Filename;  // the item's name without extension
    bool Transferred = false;
  };
  void DownloadFilesList(TCamera& camera);
  void CameraProgress(int per);
  void Finish();

  TCameraInfo Camera;
  TImportJob Job;
  Integer PhotosNum = 0;
  Integer CurFile = 0;
  std::vector<TFileEntry> Files;
  std::string FileName;
  std::vector<std::string> NotImported;
};
