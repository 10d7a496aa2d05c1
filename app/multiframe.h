// The folder browser: the folder tree, the thumbnails of the selected folder with their hover
// buttons, the bottom bar (thumbnail size, multi-selection, progress), the folder commands,
// moving thumbnails onto a folder, the context menu, and the progress protocol through which
// the file, save and import workers report to it.
#pragma once

#include <QFrame>
#include <QImage>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/fileoperationthread.h"
#include "app/imptypes.h"
#include "app/sharedtext.h"
#include "platform/core/owned_workers.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QPainter;
class TFolderTree;
class TImageActionsThread;
class TPxBitmap;
class TPxImageMView;

// The columns of the thumbnail grid and the border on each side of a thumbnail that spread
// them over the grid's width; a grid narrower than one thumbnail still has one column.
struct TGridLayout {
  int Columns = 1;
  int HorizBorder = 2;
  bool operator==(const TGridLayout&) const = default;
};
TGridLayout ThumbnailGridLayout(int grid_width, int thumb_width);

class TMultiFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TMultiFrame(QWidget* parent = nullptr);
  ~TMultiFrame() override;

  void InitializeFrame();
  void DestroyFrame();
  // Makes the browser the visible frame; a batch save started now reports here.
  void ShowFrame();
  bool IsBusy() const { return ProgType != ptNone; }
  // Starts an operation's display: locks the controls and shows the progress panel.
  void ShowProgressPanel(const std::string& Caption, TProgressType ProgressType);
  // Reports of the move and image-action workers; Done marks the last one.
  void UpdateProgress(bool Done);
  void UpdateSaveProgress();
  // After a batch: the folder its files went to, listed anew, the folder shown included.
  void ShowSaveOutputs();
  void UpdateImportProgress();
  void UpdateImportSDProgress();
  // Reloads the thumbnails of the selection.
  void UpdateSelection();
  // The file of thumbnail Index, "" when out of range.
  std::string GetImageSinglePath(int Index) const;
  // Moves the selection one step (Direction 1: forward, else back; both wrap around) and
  // answers the newly selected file.
  std::string GetSinglePath(int Direction);
  // Follows the viewer's deletes: see the definition.
  std::string DeleteFromSingle(int Index, bool DeleteIndex);
  // Selects the thumbnails of these files.
  void ReAssignSelection(const std::vector<std::string>& List);
  void CancelProgressButtonClick() { CancelAction = true; }
  bool LockedInterface() const { return LInterface; }
  void SetLockedInterface(bool Value);
  const std::vector<std::string>& SelectedFiles() const { return SelectedFilesList; }
  int SelectedImage() const;
  void SetSelectedImage(int Value);

  // --- Handlers (public for the owner's menus and for tests) --------------------------------
  void FolderTreeChange();
  void ThumbSizeChange();
  void LayoutThumbnailGrid();
  void SelectionChanged();
  void RunImageAction(TImageAction Action, bool FromHoverButton);
  void OpenSelection();
  void MoveSelectedFiles(const std::string& Destination);
  void CreateFolderButtonClick();
  void RenameButtonClick();
  void DeleteDirectoryButtonClick();
  void SAllButtonClick();
  void MRotateRClick();
  void MRotateLClick();
  void TrackThumbButtons(int X, int Y);
  void ShowThumbButtons(bool Show, int X, int Y);
  void FrameResize();

  // --- Controls -------------------------------------------------------------------------------
  QFrame* FolderPanel;
  QLabel* FolderCaption;
  TFolderTree* FolderTree;
  QWidget* CreateFolderPanel;
  QToolButton* CreateFolderButton;
  QToolButton* RenameButton;
  QToolButton* DeleteDirectoryButton;
  QWidget* PxImagePanel;
  TPxImageMView* ImagesMView;
  QLabel* NoImages;
  QToolButton* T_RLButton;
  QToolButton* T_RRButton;
  QToolButton* T_DButton;
  QWidget* ImagePanel;
  QWidget* ImportPanel;
  QToolButton* CameraButton;
  QWidget* ExportPanel;
  QToolButton* ExportButton;
  QWidget* ThumbOptionsPanel;
  QToolButton* SAllButton;
  QComboBox* ThumbSize;
  QToolButton* ZPlus;
  QToolButton* ZMinus;
  QToolButton* SEdit;
  QWidget* MSelectPanel;
  QToolButton* MRotateR;
  QToolButton* MRotateL;
  QToolButton* MDel;
  QToolButton* MEdit;
  QWidget* ProgressPanel;
  QProgressBar* ProgressGauge;
  QProgressBar* AProgress;
  QLabel* AProgressLabel;
  QToolButton* CancelProgressButton;
  QMenu* MultiPopupMenu;
  int MultiPopupMenuTag = -1;
  QAction* SetWallpaper1;
  QAction* Edit1;
  QAction* ExportImage1;
  QAction* SelectAll;

  // --- The progress protocol: workers write these from their threads ------------------------
  std::atomic<Integer> Progress{0};
  std::atomic<bool> CancelAction{false};
  TSharedText DeviceFile;
  std::atomic<Integer> SearchedFiles{0};
  std::atomic<TProgressType> ProgType{ptNone};
  std::vector<int> SelectedThumbs;
  // The move and image-action workers; declared after the fields they write, so that they
  // have ended before those go.
  TOwnedWorkers Workers;
  // The last rotate or delete worker, held by Workers; its failures are told at its end.
  TImageActionsThread* ActionThread = nullptr;
  std::vector<std::string> SelectedFilesList;
  bool LInterface = false;
  std::unique_ptr<TPxBitmap> HourGlass;

  // The questions and reports to the user; tests answer them instead.
  std::function<bool(const QString& text)> AskConfirmation;
  std::function<bool(const QString& text, bool& dont_show_again)> AskDeleteConfirmation;
  std::function<bool(const QString& caption, const QString& prompt, QString& answer)> AskText;
  std::function<void(const QString& text)> ShowError;

  // The tip over a thumbnail: for a file that could not be read, its name and why; else none.
  QString ThumbnailTip(int index) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildFolderPanel();
  void BuildImagePanel();
  void BuildBottomBar();
  void BuildMenu();
  void ShowThumbOptionsPanel();
  void ShowMultiSelectPanel();
  void ReadSelection();
  void ShowSelectionCaption();
  void ImagesMViewImageDraw(int index, QPainter& painter, const QRect& rect);
  const QImage& HourGlassImage();
  void SetMainCaption(const QString& caption);
  void FinishImport();
  void RemoveVanishedThumbnails();
  void StartDragging();
  void EndDragging();
  void ToggleFolderPanel();
  void RotateSelection(TImageAction Action);
  TFileOperationReport ReportToThisFrame();
  bool GridIsActive() const;

  QImage hourglass_image_;
  int hourglass_width_ = 0;
  // The files of the running move or delete: their thumbnails go once the files have gone.
  std::vector<std::string> operation_files_;
  bool grid_pressed_on_thumb_ = false;
  bool dragging_ = false;
};
