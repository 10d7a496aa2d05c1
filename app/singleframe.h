// The viewer: one image at a time, with its side panel of tabs. The main window drives it
// through these operations; the view, the adjustments and Apply come with it.
#pragma once

#include <QFrame>
#include <atomic>
#include <string>
#include <vector>

#include "app/imptypes.h"

class QLabel;
class TRollPanel;

class TSingleFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TSingleFrame(QWidget* parent = nullptr);

  void InitializeFrame();
  // Makes the viewer the visible frame, on the image at this index of the browser's grid.
  void ShowFrame(int index);
  // Makes the viewer the visible frame on a selection of files.
  void ShowFrame(const std::vector<std::string>& files);
  void DestroyFrame();
  bool IsBusy() const { return ProgType != ptNone; }
  void CancelButtonClick() { CancelAction = true; }
  // Asks about unapplied adjustments; False keeps the viewer open.
  bool CheckChanges();

  int ImageIndex() const { return image_index_; }

  TRollPanel* TabsPanel;

  std::atomic<Integer> Progress{0};
  std::atomic<bool> CancelAction{false};
  std::atomic<TProgressType> ProgType{ptNone};

 private:
  QLabel* view_;
  int image_index_ = -1;
};
