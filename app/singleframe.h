// The viewer: one image at a time, loaded in the background into the image view, with zoom,
// navigation, the EXIF summary and deletes; a strip of thumbnails when a selection was
// opened; the side panel of tabs with the adjustments of the live preview and the
// watermark list.
#pragma once

#include <QFrame>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/delaytimer.h"
#include "app/imptypes.h"
#include "platform/core/owned_workers.h"
#include "platform/widgets/messagebox.h"

class QAction;
class QComboBox;
class QLabel;
class QKeyEvent;
class QListWidget;
class QMenu;
class QProgressBar;
class QRadioButton;
class QSlider;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TPxBitmap;
class TPxImageMView;
class TPxImageView;
class TRenderEngine;
class TRenderThread;
class TWatermarkEngine;
class TRollPanel;

// What the viewer asks of the watermark template manager; set by whoever owns it. Empty
// members do nothing.
struct TViewerWatermarkHooks {
  std::function<void()> SaveCurrentTemplate;
  std::function<void()> DeleteCurrentTemplate;
  std::function<void(TWatermarkType)> AddWatermark;
  std::function<void(int index)> SelectWatermark;
  std::function<void()> ShowOptionsForm;
  std::function<void()> DeleteCurrentWatermark;
  // Hides the watermark layers before a new photo loads, and renders them again for it.
  std::function<void()> BeforeRefresh;
  std::function<void()> RefreshTemplate;
};

class TSingleFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TSingleFrame(QWidget* parent = nullptr);
  ~TSingleFrame() override;

  void InitializeFrame();
  void DestroyFrame();
  // Opens the viewer on a selection of files (the strip).
  void ShowFrame(const std::vector<std::string>& SelectionList);
  // Opens the viewer on the browser's thumbnail Index.
  void ShowFrame(int Index);
  bool IsBusy() const { return ProgType != ptNone; }
  void CancelButtonClick() { CancelAction = true; }
  // The operation's panel over the bottom bar; the first form locks the controls.
  void ShowProgressPanel(const std::string& Caption, TProgressType ProgressType, bool CancelButton);
  void ShowProgressPanel(const std::string& Caption, TProgressType ProgressType, bool CancelButton, bool LockControls);
  // Reports of the delete worker and the effect thread; Done marks the last one.
  void UpdateProgress(bool Done);
  // Reports of a batch save; 100 ends it.
  void UpdateSaveProgress();
  // Applies a zoom text ("Fit", "150%", "150"); only while the viewer shows.
  void Zoom(const std::string& Value);
  void UpdateZoom(double Value);
  void RefitWhenFitChosen();
  // Asks about unapplied adjustments; True when the caller may go on. Yes saves them as
  // Apply does and answers False: the save's end goes on from there.
  bool CheckChanges();
  int ImageIndex() const { return IIndex; }
  bool LockedInterface() const { return LInterface; }
  void SetLockedInterface(bool Value);

  // --- Editing ------------------------------------------------------------------------------
  void UpdateTimer();
  void ShowImageEditButtons(bool State);
  void UpdateControlsFromOptions();
  void RevertChanges(bool Reload);
  void RotateLeft(bool FromButton);
  void RotateRight(bool FromButton);
  void AutoEnhanceClick();
  void AutoWBClick();
  // Black and white or sepia ticked; "None" loads the picture again.
  void FilterEffectClick(TImageEffect Effect);
  void FilterNoneClick();
  // The one-shot effects chosen, done on a freshly loaded picture of the selection.
  void ApplySelectionEffects();
  void ApplyButtonClick();
  void ExportButtonClick();
  // Saves the adjustments: over the files where they can be written back as they are, else
  // through the save dialog. False when the dialog was closed without a save.
  bool ApplyChanges();

  // --- Handlers (public for the main window and for tests) ---------------------------------
  void LoadImageFile(const std::string& FileName);
  void ShowExifInfo();
  void ShowNextImage();
  void ShowPreviousImage();
  void BackToBrowser();
  void RunImageAction(TImageAction Action);
  void ZPlusClick();
  void ZMinusClick();
  void FrameResize();
  void ToggleThumbPanel();
  // The file the view shows.
  std::string ViewFileName() const;

  // --- Controls -----------------------------------------------------------------------------
  QWidget* SinglePanel;
  TPxImageView* SingleView;
  QLabel* HourGlassImage;
  // Over the view when the file shown could not be read: its name and why.
  QLabel* FailureLabel;
  TRollPanel* ThumbPanel;
  TPxImageMView* ImagesMView;
  QToolButton* T_DButton;
  TRollPanel* TabsPanel;
  QTabWidget* PageControl;
  QWidget* SingleEditPanel;
  QToolButton* RLeftButton;
  QToolButton* RRightButton;
  QToolButton* AEButton;
  QToolButton* AWBButton;
  QRadioButton* SNoneBox;
  QRadioButton* SBWBox;
  QRadioButton* SSBox;
  QWidget* MultiEditPanel;
  QRadioButton* MNoneBox;
  QRadioButton* MBWBox;
  QRadioButton* MSBox;
  QToolButton* MAEButton;
  QToolButton* MWBButton;
  QWidget* EPanel3;
  QSlider* GammaBar;
  QSlider* BrightnessBar;
  QSlider* ContrastBar;
  QSlider* LuminanceBar;
  QSlider* SaturationBar;
  QSlider* TemperatureBar;
  QSlider* TintBar;
  QSlider* RBar;
  QSlider* GBar;
  QSlider* BBar;
  QSlider* SharpnessBar;
  QToolButton* ApplyButton;
  QToolButton* RevertButton;
  TDelayTimer* InterfaceTimer;
  QComboBox* PresetBox;
  QToolButton* TempSaveButton;
  QToolButton* TempDeleteButton;
  QListWidget* WLayersBox;
  // The watermark list's button pictures: 0 options, 1 options pressed, 3 delete, 4 delete
  // pressed (2 is not used).
  QList<QPixmap> WList;
  QToolButton* AddWatermarkButton;
  QTreeWidget* ExifView;
  QTreeWidget* ExifTable;
  QLabel* ExifLabel;
  QWidget* ImagePanel;
  QToolButton* BackButton;
  QToolButton* ExportButton;
  QWidget* ImageOptionsPanel;
  QToolButton* ImageBack;
  QToolButton* ZMinus;
  QComboBox* ZoomSize;
  QToolButton* ZPlus;
  QToolButton* ImageNext;
  QWidget* ProgressPanel;
  QProgressBar* ProgressBar;
  QToolButton* CancelButton;
  QMenu* SinglePopupMenu;
  QAction* SetWallpaper1;
  QAction* RotateLeft1;
  QAction* RotateRight1;
  QAction* DeleteFromSelection1;
  QAction* DeleteFromDrive1;
  QAction* BackToViewer1;
  QAction* ZoomPlusAction;
  QAction* ZoomMinusAction;

  // --- Fields -------------------------------------------------------------------------------
  std::vector<std::string> Selection;
  int IIndex = -1;
  bool Single = true;
  std::atomic<Integer> Progress{0};
  std::atomic<bool> CancelAction{false};
  std::atomic<TProgressType> ProgType{ptNone};
  // The delete workers; declared after the fields they write, so that they have ended
  // before those go.
  TOwnedWorkers Workers;
  bool LInterface = false;
  std::unique_ptr<TRenderEngine> RenderEngine;
  // The watermark templates of the viewer; the hooks above lead to it while the frame is set up.
  std::unique_ptr<TWatermarkEngine> WatermarkEngine;
  bool NeedRevertBack = false;
  std::unique_ptr<TPxBitmap> HourGlass;
  TViewerWatermarkHooks WatermarkHooks;
  bool ShowIOPr = true;

  // The questions to the user; tests answer them instead.
  std::function<bool(const QString& text, bool& dont_show_again)> AskDeleteConfirmation;
  std::function<bool(const QString& text)> AskYesNo;
  std::function<void(const QString& text)> ShowError;
  std::function<TReplaceAnswer(const QString& text)> AskExistingFiles;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildViewPanel();
  void BuildThumbPanel();
  void BuildTabsPanel();
  QWidget* BuildEditSheet();
  void BuildFilterBoxes(QWidget* panel, QRadioButton*& None, QRadioButton*& BW, QRadioButton*& Sepia,
                        const char* prefix);
  void InterfaceTimerTick();
  void StartEffects(const std::string& Caption, const std::vector<TRenderEffect>& Effects);
  // The end of a load: the edits that the picture on screen must show again.
  void EditsAfterLoad(bool Failed);
  TWatermarksArray TemplateWatermarks() const;
  bool OpenSaveDialog(bool ShowAllFiles);
  // After a save through the dialog: the browser lists where the files went.
  void ShowSaveFolder();
  void ReportSaveFailures();
  QWidget* BuildWatermarkSheet();
  // Creates the watermark template manager over the watermark sheet and points the hooks at it.
  void StartWatermarks(const std::string& TemplatesFolder);
  QWidget* BuildExifSheet();
  void BuildBottomBar();
  void BuildMenu();
  QSlider* AddSlider(QWidget* parent, const char* name, const QString& label, int min, int max,
                     std::function<void(int)> store, std::function<QString()> hint);
  void StripSelectionChanged();
  // A rolled or unrolled strip changes the view's room: the zoom box goes back to "Fit".
  void ThumbPanelRolled();
  void ViewProgress(Integer per);
  void ViewFinishWork();
  // The file could not be read: the view says so and why, and nothing of the previous
  // file (picture, size, EXIF) stands for it.
  void ShowLoadFailure();
  void PlaceFailureLabel();
  bool ImageLargerThanView() const;
  void ViewMouse(QEvent* event);
  void StripMouseMove(int x, int y);
  void StripRemoveClick();
  void WatermarkListMouse(QEvent* event, bool pressed);
  bool HandleKey(int key);
  // The application-wide shortcut hook's handler of a key press.
  bool KeyHook(QObject* watched, QKeyEvent* key);
  const QImage& StripPlaceholder();

  std::vector<std::pair<QSlider*, std::function<QString()>>> slider_hints_;
  bool built_ = false;
  // The effect thread started last; valid until the next start.
  TRenderThread* effect_thread_ = nullptr;
  // "None" loaded the picture again: the turn and the effects still chosen are redone.
  bool reapply_after_load_ = false;
  bool load_reported_ = false;
  QImage hourglass_image_;
  int strip_button_index_ = -1;
  QObject* key_hook_ = nullptr;
  // Where the pointer is over the watermark list, (-1, -1) when it is away, and whether the
  // left button is down: the row under it draws the button there.
  QPoint layer_pointer_{-1, -1};
  bool layer_pressed_ = false;
};
