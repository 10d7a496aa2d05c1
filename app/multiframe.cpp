/*
 * Runs the browser side of the main window: a folder tree, a thumbnail grid and a bottom bar whose
 * middle holds one of three panels. A folder change refills the grid, and SelectionChanged then
 * copies the grid's selection into SelectedThumbs and SelectedFilesList, which the caption, the
 * panels and the file operations work from. An operation starts a worker and locks the panels, and
 * its progress comes back through Progress, CancelAction and ProgType until the last report
 * unlocks them. InitializeFrame joins the frame to the import and the save engine, and
 * DestroyFrame parts them again once their work has ended.
 */
#include "app/multiframe.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/deletequestion.h"
#include "app/filefailures.h"
#include "app/filenames.h"
#include "app/frameswitch.h"
#include "app/hourglass.h"
#include "app/imageactionsthread.h"
#include "app/loadfailure.h"
#include "app/mainform.h"
#include "app/movethread.h"
#include "app/options.h"
#include "app/processorcount.h"
#include "app/singleframe.h"
#include "batch/saveengine.h"
#include "batch/saveform.h"
#include "import/importform.h"
#include "import/importmanager.h"
#include "platform/core/exception.h"
#include "platform/core/text.h"
#include "platform/os/wallpaper.h"
#include "platform/pximage/bitmap.h"
#include "ui/foldertree.h"
#include "ui/imagemview.h"
#include "ui/pximage_qimage.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/rollpanel.h"

namespace {

constexpr int kFolderPanelWidth = 225;
constexpr int kFolderPanelCollapsed = 18;
constexpr int kBottomBarHeight = 64;
constexpr int kHoverButtonWidth = 20;
constexpr int kHoverButtonHeight = 19;
constexpr int kThumbSizeStart = 2;  // "200 px"
const QColor kTreeBackground(0x49, 0x49, 0x49);
const QColor kTreeText(0xDB, 0xDA, 0xD8);

QToolButton* Button(QWidget* parent, const char* name, const QString& text, const QString& tip = {}) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  if (!tip.isEmpty()) button->setToolTip(tip);
  return button;
}

// The children may come without a parent, as the buttons made with nullptr do: setParent makes the
// panel their owner, so they are deleted with it.
QWidget* Row(QWidget* parent, const char* name, std::initializer_list<QWidget*> children) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(4, 4, 4, 4);
  for (QWidget* child : children) {
    child->setParent(panel);
    layout->addWidget(child);
  }
  return panel;
}

std::string FileNameOnly(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

TMultiFrame::TMultiFrame(QWidget* parent) : QFrame(parent) {
  setObjectName("MultiFrame");
  // Questions and errors go through these members instead of direct calls to the message boxes, so
  // they can be handed on to helpers such as AskBeforeDeletingFiles and ReportFileFailures, or be
  // replaced.
  AskConfirmation = [this](const QString& text) { return ConfirmOkCancel(this, text); };
  AskDeleteConfirmation = [this](const QString& text, bool& dont) { return ConfirmWithDontShowAgain(this, text, dont); };
  AskText = [this](const QString& caption, const QString& prompt, QString& answer) {
    return InputBox(this, caption, prompt, answer);
  };
  ShowError = [this](const QString& text) { ShowErrorMessage(this, text); };

  // The order matters: BuildMenu connects to ExportButton, which BuildBottomBar makes, and the
  // layouts below need the panels from the first three calls.
  BuildFolderPanel();
  BuildImagePanel();
  BuildBottomBar();
  BuildMenu();

  auto* right = new QVBoxLayout;
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  right->addWidget(PxImagePanel, 1);
  right->addWidget(ImagePanel);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FolderPanel);
  layout->addLayout(right, 1);
}

TMultiFrame::~TMultiFrame() = default;

void TMultiFrame::BuildFolderPanel() {
  FolderPanel = new QFrame(this);
  FolderPanel->setObjectName("FolderPanel");
  FolderPanel->setFixedWidth(kFolderPanelWidth);
  FolderCaption = new QLabel(" Folder view", FolderPanel);
  FolderCaption->setObjectName("FolderCaption");
  FolderTree = new TFolderTree(FolderPanel);
  FolderTree->setObjectName("FolderTree");
  CreateFolderButton = Button(nullptr, "CreateFolderButton", "+", "Create folder");
  RenameButton = Button(nullptr, "RenameButton", "Aa", "Rename folder");
  DeleteDirectoryButton = Button(nullptr, "DeleteDirectoryButton", "\u2715", "Delete folder");
  CreateFolderPanel = Row(FolderPanel, "CreateFolderPanel", {CreateFolderButton, RenameButton, DeleteDirectoryButton});
  auto* layout = new QVBoxLayout(FolderPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FolderCaption);
  layout->addWidget(FolderTree, 1);
  layout->addWidget(CreateFolderPanel);

  FolderTree->OnChange = [this] { FolderTreeChange(); };
  // The list that comes with the drop is not used: the current selection is what moves. It must
  // therefore still stand when the drop arrives, which is why EndDragging clears it only after
  // StartDrag has returned.
  FolderTree->OnDropFiles = [this](const std::vector<std::string>&, const std::string& folder) {
    MoveSelectedFiles(folder);
  };
  connect(CreateFolderButton, &QToolButton::clicked, this, &TMultiFrame::CreateFolderButtonClick);
  connect(RenameButton, &QToolButton::clicked, this, &TMultiFrame::RenameButtonClick);
  connect(DeleteDirectoryButton, &QToolButton::clicked, this, &TMultiFrame::DeleteDirectoryButtonClick);
  FolderPanel->installEventFilter(this);
  FolderCaption->installEventFilter(this);
  FolderTree->viewport()->installEventFilter(this);
}

void TMultiFrame::BuildImagePanel() {
  PxImagePanel = new QWidget(this);
  PxImagePanel->setObjectName("PxImagePanel");
  ImagesMView = new TPxImageMView(PxImagePanel);
  ImagesMView->setObjectName("ImagesMView");
  auto* layout = new QVBoxLayout(PxImagePanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ImagesMView);

  // The label lies on top of the view and outside the layout, so FrameResize has to centre it.
  // Being transparent for the mouse, it lets clicks through to the grid beneath.
  NoImages = new QLabel(ImagesMView);
  NoImages->setObjectName("NoImages");
  NoImages->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(96, 96));
  NoImages->setAttribute(Qt::WA_TransparentForMouseEvents);
  NoImages->adjustSize();

  // The hover buttons are children of the viewport, so their positions use the same coordinates as
  // the mouse events there and as ImageAtPos. RunImageAction relies on this to find the thumbnail
  // under them.
  T_RLButton = Button(ImagesMView->viewport(), "T_RLButton", "\u21BA");
  T_RRButton = Button(ImagesMView->viewport(), "T_RRButton", "\u21BB");
  T_DButton = Button(ImagesMView->viewport(), "T_DButton", "\u2715");
  for (QToolButton* button : {T_RLButton, T_RRButton, T_DButton}) {
    button->setFixedSize(kHoverButtonWidth, kHoverButtonHeight);
    button->hide();
  }
  connect(T_RLButton, &QToolButton::clicked, this, [this] { RunImageAction(iaRotateLeft, true); });
  connect(T_RRButton, &QToolButton::clicked, this, [this] { RunImageAction(iaRotateRight, true); });
  connect(T_DButton, &QToolButton::clicked, this, [this] { RunImageAction(iaDelete, true); });

  ImagesMView->OnImageDraw = [this](int index, QPainter& painter, const QRect& rect) {
    ImagesMViewImageDraw(index, painter, rect);
  };
  ImagesMView->OnDrawProgress = [this] { NoImages->setVisible(ImagesMView->ImageCount() == 0); };
  ImagesMView->OnSelectionChange = [this] { SelectionChanged(); };
  // Once the view has moved, the buttons would lie over a different thumbnail from the one they
  // were placed on, so they are hidden until the next mouse move.
  ImagesMView->OnViewChange = [this] { ShowThumbButtons(false, 0, 0); };
  ImagesMView->OnImageLoaded = [this](int index) {
    // The caption names the size of the one selected image, known once it has loaded.
    if (SelectedThumbs.size() == 1 && SelectedThumbs[0] == index) ShowSelectionCaption();
  };
  ImagesMView->installEventFilter(this);
  ImagesMView->viewport()->installEventFilter(this);
}

void TMultiFrame::BuildBottomBar() {
  ImagePanel = new QWidget(this);
  ImagePanel->setObjectName("ImagePanel");
  ImagePanel->setFixedHeight(kBottomBarHeight);
  ImagePanel->installEventFilter(this);

  CameraButton = Button(nullptr, "CameraButton", "Import", "Import photos from a camera or card");
  ImportPanel = Row(ImagePanel, "ImportPanel", {CameraButton});
  ExportButton = Button(nullptr, "ExportButton", "Export", "Export the selected images");
  ExportPanel = Row(ImagePanel, "ExportPanel", {ExportButton});

  SAllButton = Button(nullptr, "SAllButton", "All", "Select all");
  ThumbSize = new QComboBox;
  ThumbSize->setObjectName("ThumbSize");
  // Entry i stands for 100 + 50 * i pixels, from 100 at index 0 to 500 at index 8. ThumbSizeChange
  // and InitializeFrame work the size out from the index with the same sum, so the start and the
  // step must be changed in all three places.
  for (int size = 100; size <= 500; size += 50) ThumbSize->addItem(QString::number(size) + " px");
  // Set before the signal is connected further down, so ThumbSizeChange does not run while the
  // frame is still being built.
  ThumbSize->setCurrentIndex(kThumbSizeStart);
  ZPlus = Button(nullptr, "ZPlus", "+", "Larger thumbnails");
  ZMinus = Button(nullptr, "ZMinus", "\u2212", "Smaller thumbnails");
  SEdit = Button(nullptr, "SEdit", "Edit", "Open in the viewer");
  ThumbOptionsPanel = Row(ImagePanel, "ThumbOptionsPanel", {SAllButton, ThumbSize, ZPlus, ZMinus, SEdit});

  // MRotateR carries the sign and tip for a left turn and MRotateL those for a right turn. Their
  // click handlers pass iaRotateLeft and iaRotateRight to match, so the label, the tip and the
  // action have to be changed together.
  MRotateR = Button(nullptr, "MRotateR", "\u21BA", "Rotate left");
  MRotateL = Button(nullptr, "MRotateL", "\u21BB", "Rotate right");
  MDel = Button(nullptr, "MDel", "\u2715", "Delete");
  MEdit = Button(nullptr, "MEdit", "Edit", "Open in the viewer");
  MSelectPanel = Row(ImagePanel, "MSelectPanel", {MRotateR, MRotateL, MDel, MEdit});

  ProgressGauge = new QProgressBar;
  ProgressGauge->setObjectName("ProgressGauge");
  ProgressGauge->setRange(0, 100);
  ProgressGauge->setTextVisible(true);
  ProgressGauge->setFixedWidth(320);
  AProgress = new QProgressBar;
  AProgress->setObjectName("AProgress");
  AProgress->setRange(0, 0);  // an endless animation
  AProgress->setTextVisible(false);
  AProgress->setFixedWidth(60);
  AProgressLabel = new QLabel;
  AProgressLabel->setObjectName("AProgressLabel");
  CancelProgressButton = Button(nullptr, "CancelProgressButton", "Cancel");
  ProgressPanel = Row(ImagePanel, "ProgressPanel", {ProgressGauge, AProgress, AProgressLabel, CancelProgressButton});
  MSelectPanel->hide();
  ProgressPanel->hide();
  // Nothing to export until something is selected.
  ExportButton->setEnabled(false);

  connect(CameraButton, &QToolButton::clicked, this, [] {
    if (ImportForm) ImportForm->exec();
  });
  connect(ExportButton, &QToolButton::clicked, this, [this] {
    if (!SelectedFilesList.empty() && SaveForm) SaveForm->ShowSaveForm(SelectedFilesList);
  });
  connect(SAllButton, &QToolButton::clicked, this, &TMultiFrame::SAllButtonClick);
  connect(ThumbSize, &QComboBox::currentIndexChanged, this, [this] { ThumbSizeChange(); });
  // The two zoom buttons only move the combo box, and its change signal does the rest. At either
  // end the index stays the same, for example min(8, 9) = 8, so no signal comes and the folder is
  // not listed again.
  connect(ZPlus, &QToolButton::clicked, this, [this] {
    ThumbSize->setCurrentIndex(std::min(ThumbSize->count() - 1, ThumbSize->currentIndex() + 1));
  });
  connect(ZMinus, &QToolButton::clicked, this,
          [this] { ThumbSize->setCurrentIndex(std::max(0, ThumbSize->currentIndex() - 1)); });
  connect(SEdit, &QToolButton::clicked, this, [this] {
    // This button also unrolls the viewer's tabs before it opens the picture; MEdit, Enter and a
    // double click open it with the tabs as they are.
    if (MainForm && MainForm->SingleFrame->TabsPanel->Rolled()) MainForm->SingleFrame->TabsPanel->SetRolled(false);
    OpenSelection();
  });
  connect(MRotateR, &QToolButton::clicked, this, &TMultiFrame::MRotateRClick);
  connect(MRotateL, &QToolButton::clicked, this, &TMultiFrame::MRotateLClick);
  connect(MDel, &QToolButton::clicked, this, [this] { RunImageAction(iaDelete, false); });
  connect(MEdit, &QToolButton::clicked, this, &TMultiFrame::OpenSelection);
  connect(CancelProgressButton, &QToolButton::clicked, this, &TMultiFrame::CancelProgressButtonClick);
}

void TMultiFrame::BuildMenu() {
  MultiPopupMenu = new QMenu(this);
  MultiPopupMenu->setObjectName("MultiPopupMenu");
  SetWallpaper1 = MultiPopupMenu->addAction("Set as wallpaper");
  MultiPopupMenu->addSeparator();
  Edit1 = MultiPopupMenu->addAction("Edit");
  MultiPopupMenu->addSeparator();
  ExportImage1 = MultiPopupMenu->addAction("Export image");
  connect(SetWallpaper1, &QAction::triggered, this, [this] {
    // An exception must not leave a slot, since Qt does not support throwing through its signal
    // code, so it becomes a message here.
    try {
      ::SetWallpaper(ImagesMView->ImageFileName(MultiPopupMenuTag));
    } catch (const Exception& e) {
      ShowError(QString::fromStdString(e.Message()));
    }
  });
  connect(Edit1, &QAction::triggered, this, &TMultiFrame::OpenSelection);
  // The menu entry clicks the real button, so both share one path. Qt ignores click() on a
  // disabled button, which keeps the entry without effect while nothing is selected.
  connect(ExportImage1, &QAction::triggered, ExportButton, &QToolButton::click);
  ExportImage1->setEnabled(false);

  SelectAll = new QAction(this);
  SelectAll->setObjectName("SelectAll");
  SelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  // The shortcut works while the focus is anywhere inside the frame, the folder tree included.
  // GridIsActive narrows it to the grid, so Ctrl+A in the tree does not select the images.
  SelectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(SelectAll);
  connect(SelectAll, &QAction::triggered, this, [this] {
    if (GridIsActive()) SAllButtonClick();
  });
}

// --- Frame life ----------------------------------------------------------------------------

void TMultiFrame::InitializeFrame() {
  SelectedFilesList.clear();
  QPalette palette = FolderTree->palette();
  palette.setColor(QPalette::Base, kTreeBackground);
  palette.setColor(QPalette::Text, kTreeText);
  FolderTree->setPalette(palette);

  TOptions* options = TOptions::GetOptions();
  // The same size as the combo box's starting entry: 2 * 50 + 100 = 200 pixels.
  const int size = kThumbSizeStart * 50 + 100;
  ImagesMView->SetThumbSize(size, size);
  ImagesMView->SetVertBorder(6);
  ImagesMView->SetUseExifThumbnail(true);
  ImagesMView->SetEnableAdjustOrientation(true);
  ImagesMView->SetCacheSize(options->CacheSize());
  ImagesMView->SetKeptInvisible(options->CacheSize() / 2);
  ImagesMView->SetSaveToDisk(options->SaveToDisk());
  ImagesMView->SetThreadPoolSize(ProcessorCount());
  // The import gets the addresses of this frame's own progress fields, and its callbacks hold a
  // bare this. Both stay valid only as long as the frame does, so DestroyFrame has to take them
  // back.
  TImport* import = TImport::GetImport();
  import->ReceiveProgressPointers(&Progress, &DeviceFile, &CancelAction, &SearchedFiles);
  import->Calls.ShowProgressPanel = [this](const std::string& caption, TProgressType type) {
    ShowProgressPanel(caption, type);
  };
  import->Calls.UpdateImportProgress = [this] { UpdateImportProgress(); };
  import->Calls.UpdateImportSDProgress = [this] { UpdateImportSDProgress(); };
  // The three calls tell the save engine whether the browser is visible, open the progress panel
  // for a batch, and pass on its progress.
  TSaveEngine::GetSave()->SetBrowserCalls({[this] { return isVisible(); },
                                           [this](const std::string& caption) { ShowProgressPanel(caption, ptSaveFiles); },
                                           [this] { UpdateSaveProgress(); }});
}

void TMultiFrame::DestroyFrame() {
  // The flag is raised before the join, so that a worker that looks at it can stop early instead
  // of working through its whole list.
  CancelAction = true;
  Workers.CancelAndJoin();
  // A running batch reports into this frame's fields: it ends before they go.
  TSaveEngine::GetSave()->CancelAndWait();
  // Cleared only after the wait above, when the batch no longer needs the callbacks.
  TSaveEngine::GetSave()->SetBrowserCalls({});
  // The import's workers report to this frame: they end with it.
  if (TSingletonHolder<TImport>::Exists()) {
    // Reached only if an import exists already, so closing does not create one just to stop it.
    // The workers are stopped before their pointers and callbacks are taken away; the other way
    // round, one still running could use them after they had been cleared.
    TImport* import = TImport::GetImport();
    import->StopWorkers();
    import->ReceiveProgressPointers(nullptr, nullptr, nullptr, nullptr);
    import->Calls.ShowProgressPanel = nullptr;
    import->Calls.UpdateImportProgress = nullptr;
    import->Calls.UpdateImportSDProgress = nullptr;
  }
  SelectedFilesList.clear();
  HourGlass.reset();
  // The tree is still alive at this point, and a later change of its selection must not call back
  // into a frame that has been shut down.
  FolderTree->OnChange = nullptr;
}

void TMultiFrame::ShowFrame() {
  FrameResize();
  // The frame comes to the front before the caption is set, because ShowSelectionCaption does
  // nothing while another frame is in front.
  BringFrameToFront(this);
  ShowSelectionCaption();
  // The save engine is pointed at this frame's progress and cancel flag each time the frame is
  // shown.
  TSaveEngine::GetSave()->SetHandles(&Progress, &CancelAction);
}

void TMultiFrame::SetMainCaption(const QString& caption) {
  if (MainForm) MainForm->setWindowTitle(caption);
  else window()->setWindowTitle(caption);
}

void TMultiFrame::FrameResize() {
  const int width = ImagePanel->width();
  auto place = [&](QWidget* panel, int left) {
    panel->adjustSize();
    panel->move(left, (ImagePanel->height() - panel->height()) / 2);
  };
  for (QWidget* panel : {ThumbOptionsPanel, MSelectPanel, ProgressPanel}) {
    // The panel gets its final size before its left edge is worked out, since centring needs the
    // width: a panel 300 wide in a bar of 800 starts at 400 - 150 = 250. The resize inside place()
    // would come too late for that.
    panel->adjustSize();
    place(panel, int(Round(width / 2.0 - panel->width() / 2.0)));
  }
  place(ImportPanel, 0);
  ExportPanel->adjustSize();
  place(ExportPanel, width - ExportPanel->width());
  NoImages->move((ImagesMView->width() - NoImages->width()) / 2, (ImagesMView->height() - NoImages->height()) / 2);
}

// --- Folder and thumbnails -------------------------------------------------------------------

void TMultiFrame::FolderTreeChange() {
  ImagesMView->Clear();
  const std::string folder = FolderTree->SelectedFolder();
  // The picture for an empty folder shows at first. ImagesMViewImageDraw hides it when thumbnail 0
  // is painted, and OnDrawProgress sets it again from the image count.
  NoImages->show();
  if (!folder.empty()) ImagesMView->FillFromDirectory(folder);
  // The selection of the folder before is gone: the caption and Export follow.
  SelectionChanged();
}

const QImage& TMultiFrame::HourGlassImage() {
  const int width = ImagesMView->ThumbWidth();
  // The picture is made anew only when the thumbnail width has changed, because this runs for each
  // thumbnail painted without a size of its own.
  if (hourglass_image_.isNull() || hourglass_width_ != width) {
    if (!HourGlass) HourGlass = std::make_unique<TPxBitmap>();
    hourglass_width_ = width;
    hourglass_image_ = HourGlassPicture(*HourGlass, width);
  }
  return hourglass_image_;
}

void TMultiFrame::ImagesMViewImageDraw(int index, QPainter& painter, const QRect& rect) {
  // Painting the first thumbnail proves that the folder is not empty.
  if (index == 0) NoImages->hide();
  // The hourglass stands in only while the width and the height are both 0; a thumbnail with a
  // size is left as the view painted it.
  if (ImagesMView->ImageWidth(index) != 0 || ImagesMView->ImageHeight(index) != 0) return;
  const QImage& picture = HourGlassImage();
  // Width and height are each limited to the cell, so on a small thumbnail the hourglass does not
  // run over its neighbours.
  const QSize size = picture.size().boundedTo(rect.size());
  QRect target(QPoint(0, 0), size);
  target.moveCenter(rect.center());
  painter.drawImage(target, picture);
}

void TMultiFrame::ThumbSizeChange() {
  // The folder is listed anew at the new size; the same files stay selected.
  const std::vector<std::string> selected = SelectedFilesList;
  // Clear empties the grid, and SelectionChanged later refills SelectedFilesList from it, so the
  // names had to be copied before this line. They are matched by path and not by index, since the
  // folder is read again and may have changed meanwhile.
  ImagesMView->Clear();
  const int size = ThumbSize->currentIndex() * 50 + 100;
  ImagesMView->SetThumbSize(size, size);
  // An hourglass made earlier is redrawn for the new width; without one, the first paint that
  // needs it makes it.
  if (HourGlass) HourGlassImage();
  ImagesMView->viewport()->update();
  const std::string folder = FolderTree->SelectedFolder();
  if (!folder.empty()) ImagesMView->FillFromDirectory(folder);
  for (int index = 0; index < ImagesMView->ImageCount(); ++index)
    if (std::find(selected.begin(), selected.end(), ImagesMView->ImageFileName(index)) != selected.end())
      ImagesMView->SelectImage(index);
  LayoutThumbnailGrid();
  SelectionChanged();
}

TGridLayout ThumbnailGridLayout(int grid_width, int thumb_width) {
  // Each column takes its thumbnail and the least border on both sides, and the border is
  // rounded down: a column that does not wholly fit would be cut off at the right, and the
  // grid has no horizontal scroll bar to reach it.
  constexpr int kLeastBorder = 2;
  TGridLayout layout;
  // With a grid 1000 wide and thumbnails of 200, a column needs 204, so 1000 / 204 gives 4
  // columns, and the border is (1000 - 800) / 8 = 25, which fills the width exactly. A grid
  // narrower than one thumbnail, say 150, still gets 1 column, and its negative border of -25 is
  // raised to 2.
  layout.Columns = std::max(1, grid_width / std::max(1, thumb_width + 2 * kLeastBorder));
  layout.HorizBorder = std::max(kLeastBorder, (grid_width - layout.Columns * thumb_width) / (2 * layout.Columns));
  return layout;
}

void TMultiFrame::LayoutThumbnailGrid() {
  const TGridLayout layout = ThumbnailGridLayout(ImagesMView->viewport()->width(), ImagesMView->ThumbWidth());
  ImagesMView->SetHorizBorder(layout.HorizBorder);
  ImagesMView->SetGridWidth(layout.Columns);
}

// --- Selection -------------------------------------------------------------------------------

void TMultiFrame::ReadSelection() {
  // The two lists run in parallel: SelectedFilesList[i] is the file of thumbnail
  // SelectedThumbs[i]. The numbers are positions in the grid, so this has to run again after
  // thumbnails are added, removed or listed anew, or they point at other images.
  SelectedThumbs = ImagesMView->MultiSelectedImages();
  SelectedFilesList.clear();
  for (int index : SelectedThumbs) SelectedFilesList.push_back(ImagesMView->ImageFileName(index));
}

void TMultiFrame::SelectionChanged() {
  // The lists are read first because everything below depends on them. With none or one selected
  // the bar shows the size and edit controls, and from two on it shows the rotate and delete
  // buttons.
  ReadSelection();
  if (SelectedThumbs.size() < 2) ShowThumbOptionsPanel();
  else ShowMultiSelectPanel();
  ShowSelectionCaption();
  ExportButton->setEnabled(!SelectedFilesList.empty());
  ExportImage1->setEnabled(!SelectedFilesList.empty());
}

void TMultiFrame::ShowSelectionCaption() {
  // While the viewer is in front it names its own picture.
  if (!IsFrontFrame(this)) return;
  if (SelectedThumbs.empty()) {
    SetMainCaption(kApplicationTitle);
  } else if (SelectedThumbs.size() >= 2) {
    SetMainCaption(QString::number(SelectedThumbs.size()) + " images selected");
  } else {
    const int index = SelectedThumbs[0];
    // A file that could not be read has no size worth showing, so the caption says so instead;
    // ThumbnailTip gives the reason.
    if (ImagesMView->ImageCorrupt(index)) {
      SetMainCaption(QString::fromStdString(FileNameOnly(SelectedFilesList[0]) + " (cannot be opened)"));
      return;
    }
    SetMainCaption(QString::fromStdString(FileNameOnly(SelectedFilesList[0]) + " (" +
                                          IntToStr(ImagesMView->ImageOriginalWidth(index)) + " px" + " X " +
                                          IntToStr(ImagesMView->ImageOriginalHeight(index)) + " px)"));
  }
}

QString TMultiFrame::ThumbnailTip(int index) const {
  // An empty tip means there is nothing to explain, and the event filter then hides any tip still
  // showing.
  if (!ImagesMView->ImageCorrupt(index)) return {};
  return QString::fromStdString(
      LoadFailureText(ImagesMView->ImageFileName(index), ImagesMView->ImageFailureReason(index)));
}

void TMultiFrame::ShowThumbOptionsPanel() {
  // The three panels are centred on the same spot of the bar, so the other two have to be hidden
  // before one is shown. FrameResize then centres it for its own width.
  ProgressPanel->hide();
  MSelectPanel->hide();
  ThumbOptionsPanel->show();
  FrameResize();
}

void TMultiFrame::ShowMultiSelectPanel() {
  ProgressPanel->hide();
  ThumbOptionsPanel->hide();
  MSelectPanel->show();
  FrameResize();
}

int TMultiFrame::SelectedImage() const { return ImagesMView->SelectedImage(); }

void TMultiFrame::SetSelectedImage(int Value) {
  ImagesMView->SetSelectedImage(Value);
  SelectionChanged();
}

void TMultiFrame::SAllButtonClick() {
  ImagesMView->SelectAll();
  SelectionChanged();
}

bool TMultiFrame::GridIsActive() const {
  // focusWidget() is null while no widget of the program has the focus, so it is tested before it
  // is used. Focus on a child of the grid counts as well.
  return isVisible() && QApplication::focusWidget() &&
         (QApplication::focusWidget() == ImagesMView || ImagesMView->isAncestorOf(QApplication::focusWidget()));
}

void TMultiFrame::UpdateSelection() {
  // Asks the grid to renew the selected thumbnails, which UpdateProgress needs after a rotation
  // has changed their files.
  for (int index : SelectedThumbs) ImagesMView->UpdateImage(index);
}

// --- Hover buttons ---------------------------------------------------------------------------

void TMultiFrame::TrackThumbButtons(int X, int Y) {
  const int index = ImagesMView->ImageAtPos(X, Y);
  // The hover buttons act on a single thumbnail, so they stay away between thumbnails and while
  // several are selected, when the bar offers the same actions for them all.
  if (index < 0 || ImagesMView->MultiSelectedImages().size() > 1) {
    ShowThumbButtons(false, 0, 0);
    return;
  }
  // Image positions count from the start of the whole list, and taking off the scroll position
  // turns them into viewport positions: an image at 900 in a view scrolled by 700 lies at 200.
  ShowThumbButtons(true, ImagesMView->ImageX(index) - ImagesMView->ViewX(),
                   ImagesMView->ImageY(index) - ImagesMView->ViewY());
}

void TMultiFrame::ShowThumbButtons(bool Show, int X, int Y) {
  if (Show) {
    const int thumb_width = ImagesMView->ThumbWidth();
    const int thumb_height = ImagesMView->ThumbHeight();
    // The row is three buttons of 20 and two gaps of 6, that is 72 pixels. On a thumbnail of 200
    // it starts (200 - 72) / 2 = 64 from the left, and its top is 200 - 19 - 8 = 173 down. The
    // smallest size, 100, still leaves 14 on each side.
    const int left = X + (thumb_width - 3 * T_RLButton->width() - 12) / 2;
    const int top = Y + thumb_height - T_RLButton->height() - 8;
    T_RLButton->move(left, top);
    T_RRButton->move(T_RLButton->x() + T_RLButton->width() + 6, top);
    T_DButton->move(T_RRButton->x() + T_RLButton->width() + 6, top);
  }
  // This runs on each plain mouse move over the grid, so only a button whose state really differs
  // is touched.
  for (QToolButton* button : {T_RLButton, T_RRButton, T_DButton})
    if (button->isVisible() != Show) button->setVisible(Show);
}

// --- File operations -------------------------------------------------------------------------

TFileOperationReport TMultiFrame::ReportToThisFrame() {
  // The callback keeps a bare this, so a worker must not outlive the frame; DestroyFrame makes
  // sure of that with CancelAndJoin.
  return [this](bool done) { UpdateProgress(done); };
}

void TMultiFrame::RunImageAction(TImageAction Action, bool FromHoverButton) {
  if (!ImagesMView->hasFocus() && isVisible() && window()->isActiveWindow()) ImagesMView->setFocus();
  // The hover button acts on its own thumbnail, which the question names.
  if (FromHoverButton) {
    // The buttons lie inside their thumbnail, so the corner of the first one finds it. It becomes
    // the only selection, and SelectionChanged puts its file into the list that is used from here
    // on.
    ImagesMView->SetSelectedImage(ImagesMView->ImageAtPos(T_RLButton->x(), T_RLButton->y()));
    SelectionChanged();
  }
  TDeleteAnswer answer = TDeleteAnswer::ToTrash;
  if (Action == iaDelete) {
    // The question comes before anything is stored or started, so Cancel leaves no trace of the
    // operation. Rotations skip it and carry the starting answer along.
    answer = AskBeforeDeletingFiles(SelectedFilesList, AskDeleteConfirmation, AskConfirmation);
    if (answer == TDeleteAnswer::Cancel) return;
  }
  // The operation keeps its own list of names, because the user's selection can change before
  // RemoveVanishedThumbnails needs them.
  operation_files_ = SelectedFilesList;
  auto worker =
      std::make_unique<TImageActionsThread>(SelectedFilesList, Action, &Progress, &CancelAction, ReportToThisFrame());
  // Set before the start, since the worker may begin at once. After std::move the local pointer is
  // empty, and ActionThread is what UpdateProgress later asks for the failures.
  worker->DeleteAnswer = answer;
  ActionThread = Workers.Start(std::move(worker));
  if (Action == iaRotateLeft || Action == iaRotateRight) ShowProgressPanel("Rotating images", ptRotate);
  else ShowProgressPanel("Deleting images", ptDelete);
}

void TMultiFrame::RotateSelection(TImageAction Action) {
  // Turning a whole folder is asked about first; a part of it is not.
  if (int(SelectedThumbs.size()) == ImagesMView->ImageCount() && !AskConfirmation("Are you sure to rotate images in folder?"))
    return;
  RunImageAction(Action, false);
}

void TMultiFrame::MRotateRClick() { RotateSelection(iaRotateLeft); }

void TMultiFrame::MRotateLClick() { RotateSelection(iaRotateRight); }

void TMultiFrame::OpenSelection() {
  if (SelectedThumbs.empty() || !MainForm) return;
  // One picture is passed by its index in the grid, several as a list of files.
  if (SelectedThumbs.size() == 1) MainForm->SingleFrame->ShowFrame(SelectedThumbs[0]);
  else MainForm->SingleFrame->ShowFrame(SelectedFilesList);
}

void TMultiFrame::MoveSelectedFiles(const std::string& Destination) {
  // The thumbnails stay until their files have really moved: a file that cannot move (its
  // name taken at the destination, no right to write) keeps its thumbnail.
  operation_files_ = SelectedFilesList;
  Workers.Start(
      std::make_unique<TMoveThread>(SelectedFilesList, Destination, &Progress, &CancelAction, ReportToThisFrame()));
  // The type ptMove is what makes UpdateProgress take the vanished thumbnails away after the last
  // report.
  ShowProgressPanel("Moving files", ptMove);
}

void TMultiFrame::RemoveVanishedThumbnails() {
  // Runs from the end because a removal shifts the later images down: with 5 removed, the old 6
  // becomes 5, but it has been checked already. A file that is still on disk keeps its thumbnail.
  for (int index = ImagesMView->ImageCount() - 1; index >= 0; --index) {
    const std::string file = ImagesMView->ImageFileName(index);
    if (std::find(operation_files_.begin(), operation_files_.end(), file) == operation_files_.end()) continue;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) ImagesMView->RemoveImage(index);
  }
  operation_files_.clear();
}

// --- Drag and drop ---------------------------------------------------------------------------

void TMultiFrame::StartDragging() {
  dragging_ = true;
  // Scrolling and selecting with the mouse are switched off for the drag, and EndDragging switches
  // both on again.
  ImagesMView->SetMouseInteract({});
  // Qt keeps override cursors on a stack, so this needs exactly one restoreOverrideCursor, which
  // EndDragging supplies.
  QApplication::setOverrideCursor(Qt::DragMoveCursor);
  ImagesMView->StartDrag();
  EndDragging();
}

void TMultiFrame::EndDragging() {
  dragging_ = false;
  grid_pressed_on_thumb_ = false;
  QApplication::restoreOverrideCursor();
  ImagesMView->SetMouseInteract({miScroll, miSelect});
  // The selection is dropped even if the files are still on their way; operation_files_ holds
  // their names until the move is done.
  ImagesMView->DeselectAll();
  SelectionChanged();
  ShowThumbButtons(false, 0, 0);
}

// --- Folder commands -------------------------------------------------------------------------

void TMultiFrame::CreateFolderButtonClick() {
  QString answer = "New folder";
  // A cancelled question creates nothing.
  if (!AskText("Input folder name", "Create new folder", answer)) return;
  const std::string folder = FolderTree->SelectedFolder() + "/" + answer.toStdString();
  std::error_code ec;
  // Missing parents are created too, so "2024/Trip" makes two levels. A folder that exists already
  // is not an error here, while a plain file of that name is.
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) ShowError("Cant create folder with such name!");
  FolderTree->Refresh();
}

void TMultiFrame::RenameButtonClick() {
  const std::string folder = FolderTree->SelectedFolder();
  // "/home/u/Trip" is split into the parent "/home/u/", slash included, and the name "Trip". The
  // root has no name to change and is turned away below.
  const size_t slash = folder.find_last_of('/');
  if (folder.empty() || folder == "/" || slash == std::string::npos) return;
  const std::string parent = folder.substr(0, slash + 1);
  const std::string name = folder.substr(slash + 1);
  QString answer = QString::fromStdString(name);
  // Cancelling puts the old name back, so the comparison below sees no change and nothing is
  // renamed.
  if (!AskText("Input folder name", QString::fromStdString("Enter new name for directory " + name), answer))
    answer = QString::fromStdString(name);
  const std::string new_name = answer.toStdString();
  if (new_name != name && IsValidFileName(new_name)) {
    std::error_code ec;
    const std::string target = parent + new_name;
    // A POSIX rename silently replaces an empty folder at the target, so an existing target is
    // looked for first and reported as an error.
    if (std::filesystem::exists(target, ec)) ec = std::make_error_code(std::errc::file_exists);
    else std::filesystem::rename(folder, target, ec);
    if (ec) ShowError("Cant rename folder with such name!");
  }
  FolderTree->SetSelectedFolder(parent + new_name);
  ImagesMView->Clear();
  ImagesMView->FillFromDirectory(FolderTree->SelectedFolder());
  ReadSelection();
}

void TMultiFrame::DeleteDirectoryButtonClick() {
  const std::string folder = FolderTree->SelectedFolder();
  if (folder.empty()) return;
  const TDeleteAnswer answer = AskBeforeDeletingFolder(folder, AskConfirmation);
  if (answer == TDeleteAnswer::Cancel) return;
  if (!DeleteAsAnswered(folder, answer)) ShowError(QString::fromStdString("Cant delete the folder " + folder));
  // The tree is read again even after a failure, so it shows what is really on disk.
  FolderTree->Refresh();
}

void TMultiFrame::ToggleFolderPanel() {
  // The tree's own visibility serves as the state, so there is no separate flag to keep in step.
  // Collapsed, the panel stays as a strip of 18 pixels, which leaves a place to double-click to
  // open it again.
  const bool collapse = FolderTree->isVisible();
  FolderTree->setVisible(!collapse);
  CreateFolderPanel->setVisible(!collapse);
  FolderCaption->setText(collapse ? ">" : " Folder view");
  FolderPanel->setFixedWidth(collapse ? kFolderPanelCollapsed : kFolderPanelWidth);
}

// --- Viewer support --------------------------------------------------------------------------

std::string TMultiFrame::GetImageSinglePath(int Index) const { return ImagesMView->ImageFileName(Index); }

std::string TMultiFrame::GetSinglePath(int Direction) {
  const int count = ImagesMView->ImageCount();
  if (count == 0) return {};
  int index = ImagesMView->SelectedImage();
  // Direction 1 goes forward and any other value goes back, round the ends: with 5 images, 4 is
  // followed by 0 and 0 is preceded by 4. With nothing selected, an index of -1 goes forward to 0
  // or back to 4.
  if (Direction == 1) index = index >= count - 1 ? 0 : index + 1;
  else index = index <= 0 ? count - 1 : index - 1;
  ImagesMView->SetSelectedImage(index);
  // Only the lists are renewed; the caption and the bar's panels are left alone.
  ReadSelection();
  return ImagesMView->ImageFileName(index);
}

std::string TMultiFrame::DeleteFromSingle(int Index, bool DeleteIndex) {
  // Index is a position in SelectedThumbs, not in the grid. That one image is deselected, and also
  // removed if DeleteIndex is set; a position out of range changes nothing. The value -1 means the
  // whole selection and leads to the part below, which returns the next path to show or the word
  // "Empty".
  if (Index != -1) {
    if (Index >= 0 && Index < int(SelectedThumbs.size())) {
      const int thumb = SelectedThumbs[size_t(Index)];
      ImagesMView->Deselect(thumb);
      if (DeleteIndex) ImagesMView->RemoveImage(thumb);
    }
    SelectionChanged();
    return {};
  }
  for (int i = ImagesMView->ImageCount() - 1; i >= 0; --i)
    if (ImagesMView->IsSelected(i)) ImagesMView->RemoveImage(i);
  ImagesMView->viewport()->update();
  // If no image is left selected, the one now at the old place takes over, limited to the end of
  // the list: when the last of 5 goes, min(4, 3) picks 3.
  if (ImagesMView->ImageCount() > 0 && ImagesMView->SelectedImage() < 0)
    ImagesMView->SetSelectedImage(std::min(SelectedThumbs.empty() ? 0 : SelectedThumbs[0], ImagesMView->ImageCount() - 1));
  SelectionChanged();
  if (ImagesMView->ImageCount() == 0) return "Empty";
  return ImagesMView->ImageFileName(ImagesMView->SelectedImage());
}

void TMultiFrame::ReAssignSelection(const std::vector<std::string>& List) {
  // Every Begin needs its End, so no early return may be put between them. Names in List that the
  // grid does not show simply drop out, and SelectionChanged then reads back what was really
  // selected.
  ImagesMView->BeginSelectImages();
  ImagesMView->DeselectAll();
  for (int i = 0; i < ImagesMView->ImageCount(); ++i)
    if (std::find(List.begin(), List.end(), ImagesMView->ImageFileName(i)) != List.end()) ImagesMView->SelectImage(i);
  ImagesMView->EndSelectImages();
  SelectionChanged();
}

// --- Progress protocol -----------------------------------------------------------------------

void TMultiFrame::SetLockedInterface(bool Value) {
  // The cast gives the list one element type, since FolderPanel is a QFrame pointer. The progress
  // panel is left out on purpose: its Cancel button has to work while the rest is locked.
  for (QWidget* panel : {static_cast<QWidget*>(FolderPanel), PxImagePanel, ImportPanel, ExportPanel})
    panel->setEnabled(!Value);
  LInterface = Value;
}

void TMultiFrame::ShowProgressPanel(const std::string& Caption, TProgressType ProgressType) {
  SetLockedInterface(true);
  ThumbOptionsPanel->hide();
  MSelectPanel->hide();
  // QProgressBar replaces %p with the percentage, so at 40 the text reads "Rotating images 40%".
  ProgressGauge->setFormat(QString::fromStdString(Caption + " ") + "%p%");
  ProgType = ProgressType;
  ProgressGauge->setValue(0);
  // A copy from a card begins with a search whose length is unknown, so the endless animation runs
  // instead of the gauge. UpdateImportSDProgress swaps them once the search is over.
  if (ProgressType == ptFlashCopy) {
    ProgressGauge->hide();
    AProgressLabel->setText("Searching files");
    AProgress->show();
    AProgressLabel->show();
  } else {
    if (ProgressType == ptCameraCopy) ProgressGauge->setFormat("Downloading files %p%");
    ProgressGauge->show();
    AProgress->hide();
    AProgressLabel->hide();
  }
  ProgressPanel->show();
  // Sized last, when it is settled which parts of the panel are visible.
  FrameResize();
}

void TMultiFrame::UpdateProgress(bool Done) {
  // Progress is atomic and written by a worker; clamp<int> reads it once into a plain int and
  // keeps it within the gauge's range.
  ProgressGauge->setValue(std::clamp<int>(Progress, 0, 100));
  if (!Done) return;
  // Remembered now, because ProgType is back at ptNone by the time the failures are reported.
  const bool rotated = ProgType == ptRotate;
  switch (ProgType.load()) {
    case ptMove:
    case ptDelete:
      // The options panel replaces the progress panel first. The vanished thumbnails go before
      // SelectionChanged, which would otherwise read positions that are about to shift.
      ShowThumbOptionsPanel();
      RemoveVanishedThumbnails();
      SelectionChanged();
      break;
    case ptRotate:
      UpdateSelection();
      SelectionChanged();
      break;
    default: break;
  }
  ProgType = ptNone;
  SetLockedInterface(false);
  // Told once the browser is free again; the files that did turn show turned already.
  if (rotated && ActionThread)
    ReportFileFailures(ShowError, "Some images could not be rotated:", ActionThread->Failures());
}

void TMultiFrame::UpdateSaveProgress() {
  ProgressGauge->setValue(std::clamp<int>(Progress, 0, 100));
  // A batch is over at 100 or as soon as it is cancelled; before that only the gauge moves.
  if (Progress < 100 && !CancelAction) return;
  ProgType = ptNone;
  ProgressPanel->hide();
  ShowSaveOutputs();
  SetLockedInterface(false);
  // Shown last, after the browser is unlocked, so the message does not hold up the list of new
  // files.
  const std::string failures = TSaveEngine::GetSave()->TakeFailuresReport();
  if (!failures.empty() && ShowError) ShowError(QString::fromStdString(failures));
}

void TMultiFrame::ShowSaveOutputs() {
  const TOptions* options = TOptions::GetOptions();
  // Replaced originals lie in the folder already shown, so listing it again is enough. Otherwise
  // the tree moves to the output folder.
  if (options->ReplaceOriginalImages()) {
    FolderTreeChange();
    return;
  }
  const std::string shown = FolderTree->SelectedFolder();
  FolderTree->SetSelectedFolder(options->SaveImagesFolder());
  // The folder shown already is not selected anew, and nothing else lists its new files.
  if (FolderTree->SelectedFolder() == shown) FolderTreeChange();
}

void TMultiFrame::FinishImport() {
  ProgType = ptNone;
  ProgressPanel->hide();
  TImport* import = TImport::GetImport();
  std::string folder = import->D_DownloadPath();
  if (import->D_CreateSubfolder()) {
    // The slash is added only where it is missing: "/home/u/Pictures" and "Trip" give
    // "/home/u/Pictures/Trip".
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += import->D_SubfolderName();
  }
  FolderTree->SetSelectedFolder(folder);
  // Called directly as well, because selecting a folder that is selected already reports no change
  // and the new files would not appear.
  FolderTreeChange();
  SelectionChanged();
  SetLockedInterface(false);
}

namespace {

// The gauge's text while files come: the file's name once one is known, nothing in brackets
// before the first.
QString TransferFormat(const std::string& doing, const std::string& file) {
  return QString::fromStdString(file.empty() ? doing + " %p%" : doing + " (" + file + ") %p%");
}

}  // namespace

void TMultiFrame::UpdateImportProgress() {
  // One number carries both stages: 0 to 100 is the download, 101 to 200 the deletion from the
  // camera, and 201 the end. So 150 shows as 50 per cent of the deletion. It is read once, so that
  // all the tests below see the same value while the worker goes on.
  const Integer progress = Progress;
  if (progress <= 100) {
    ProgressGauge->setFormat(TransferFormat("Downloading files", DeviceFile.Get()));
    ProgressGauge->setValue(progress);
  }
  if (progress == 100) ProgressGauge->setFormat("Deleting files from camera %p%");
  if (progress > 100 && progress <= 200) ProgressGauge->setValue(progress - 100);
  if (progress == 201 || CancelAction) FinishImport();
}

void TMultiFrame::UpdateImportSDProgress() {
  // The same scale with other stages: up to 100 the card is searched, 101 to 200 is the copying,
  // shown less 100, and 201 is the end. A cancel finishes at any value.
  const Integer progress = Progress;
  // The file's name, as the camera's download shows it: the card's folders before it would
  // take the gauge's width and leave the name unread.
  const QString copying = TransferFormat("Copying files", FileNameOnly(DeviceFile.Get()));
  if (progress <= 100) AProgressLabel->setText(QString::number(SearchedFiles.load()) + " images found");
  if (progress == 100) {
    AProgress->hide();
    AProgressLabel->hide();
    ProgressGauge->show();
    ProgressGauge->setFormat(copying);
  }
  // The count outgrows "Searching files", and the gauge takes the place of the animation and
  // the count: the panel is sized again for what it holds, or its text runs on under the
  // Cancel button.
  if (progress <= 100) FrameResize();
  if (progress > 100 && progress <= 200) {
    ProgressGauge->setValue(progress - 100);
    ProgressGauge->setFormat(copying);
  }
  if (progress == 201 || CancelAction) FinishImport();
}

// --- Events ----------------------------------------------------------------------------------

bool TMultiFrame::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Returning true ends an event here, so the widget itself does not see it. Events that fall
  // through go on to their widget.
  if ((watched == FolderPanel || watched == FolderCaption) && type == QEvent::MouseButtonDblClick) {
    ToggleFolderPanel();
    return true;
  }
  // Entering a neighbouring panel means that the pointer has left the grid, so the hover buttons
  // go.
  if ((watched == FolderPanel || watched == ImagePanel || watched == FolderTree->viewport()) && type == QEvent::Enter)
    ShowThumbButtons(false, 0, 0);
  if (watched == FolderTree->viewport() && type == QEvent::MouseMove) {
    // The focus follows the pointer, so keys reach the part under it, but only while this window
    // is active, so that it takes nothing from a dialog or another program.
    if (!FolderTree->hasFocus() && isVisible() && window()->isActiveWindow()) FolderTree->setFocus();
  }
  if (watched == ImagePanel && type == QEvent::Resize) FrameResize();
  // The viewport has its new size only once the scroll area has laid itself out.
  if (watched == ImagesMView->viewport() && type == QEvent::Resize) {
    LayoutThumbnailGrid();
    FrameResize();
  }
  // Key events go to the view, which has the focus, while the mouse and tip events below arrive at
  // its viewport.
  if (watched == ImagesMView && type == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    ShowThumbButtons(false, 0, 0);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && isVisible()) {
      OpenSelection();
      return true;
    }
    if (key->key() == Qt::Key_Delete && isVisible()) {
      RunImageAction(iaDelete, false);
      return true;
    }
  }
  if (watched == ImagesMView->viewport() && type == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ThumbnailTip(ImagesMView->ImageAtPos(help->pos().x(), help->pos().y()));
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), tip, ImagesMView->viewport());
    return true;
  }
  if (watched == ImagesMView->viewport()) {
    if (type == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint pos = mouse->position().toPoint();
      const int index = ImagesMView->ImageAtPos(pos.x(), pos.y());
      if (mouse->button() == Qt::RightButton) {
        // The menu acts on the thumbnail under the pointer: one outside the selection
        // becomes the selection first, as in a file manager.
        if (index >= 0 && !ImagesMView->IsSelected(index)) SetSelectedImage(index);
        // The wallpaper command uses this index later, when the pointer has already moved on to
        // the menu.
        MultiPopupMenuTag = index;
        if (index >= 0) MultiPopupMenu->popup(mouse->globalPosition().toPoint());
        return true;
      }
      // Only a left press that began on a thumbnail may turn into a drag. The press is not
      // swallowed, so the view can still handle the click itself.
      grid_pressed_on_thumb_ = mouse->button() == Qt::LeftButton && index >= 0;
    } else if (type == QEvent::MouseMove) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // With Shift or Ctrl held a move neither starts a drag nor shows the hover buttons, which
      // leaves those keys to the view.
      const bool plain = !(mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
      if (!ImagesMView->hasFocus() && isVisible() && window()->isActiveWindow()) ImagesMView->setFocus();
      if (plain && (mouse->buttons() & Qt::LeftButton)) {
        // dragging_ keeps a move that arrives during a drag from starting a second one.
        if (grid_pressed_on_thumb_ && !dragging_ && !ImagesMView->MultiSelectedImages().empty()) {
          StartDragging();
          return true;
        }
      } else if (plain) {
        TrackThumbButtons(int(mouse->position().x()), int(mouse->position().y()));
      }
    } else if (type == QEvent::MouseButtonRelease) {
      grid_pressed_on_thumb_ = false;
    } else if (type == QEvent::MouseButtonDblClick) {
      OpenSelection();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}
