// The folder browser: the folder tree and the thumbnails of the selected folder. The main
// window drives it through these operations; its file operations come with it.
#pragma once

#include <QFrame>
#include <atomic>

#include "app/imptypes.h"

class TFolderTree;
class TPxImageMView;

class TMultiFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TMultiFrame(QWidget* parent = nullptr);

  void InitializeFrame();
  // Makes the browser the visible frame.
  void ShowFrame();
  void DestroyFrame();
  bool IsBusy() const { return ProgType != ptNone; }
  // Asks the running workers to stop.
  void CancelProgressButtonClick() { CancelAction = true; }
  // Follows a changed selection of the thumbnail grid.
  void UpdateSelection();

  TFolderTree* FolderTree;
  TPxImageMView* ImagesMView;

  // The progress protocol: workers write these from their threads.
  std::atomic<Integer> Progress{0};
  std::atomic<bool> CancelAction{false};
  std::atomic<TProgressType> ProgType{ptNone};

 private:
  void FolderTreeChange();
};
