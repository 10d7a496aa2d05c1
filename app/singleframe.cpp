/*
 * Shows one photo, or a set of chosen ones, with a thumbnail strip, editing tabs, a zoom bar and a
 * context menu. ShowFrame fills Selection and the strip and leads to LoadImageFile, which starts a
 * load; the view reports back through ViewProgress and ViewFinishWork, where the picture is fitted
 * and its EXIF data or the failure is shown. Single decides whether navigation and deletes go
 * through the browser or through Selection, whose order must match the strip's. Workers report to
 * UpdateProgress, where ProgType tells which job ended. InitializeFrame must run before ShowFrame,
 * and DestroyFrame before the fields go.
 */
#include "app/singleframe.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>

#include "app/deletequestion.h"
#include "app/exifsummary.h"
#include "app/filenames.h"
#include "app/frameswitch.h"
#include "app/hourglass.h"
#include "app/loadfailure.h"
#include "app/imageactionsthread.h"
#include "app/layerbuttons.h"
#include "app/mainform.h"
#include "app/multiframe.h"
#include "app/numbertext.h"
#include "app/options.h"
#include "app/processorcount.h"
#include "app/renderengine.h"
#include "batch/renderthread.h"
#include "batch/saveengine.h"
#include "batch/watermark_engine.h"
#include "batch/woptionsform.h"
#include "imageio/io/image_io.h"
#include "platform/core/exception.h"
#include "platform/os/wallpaper.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/image_proc.h"
#include "ui/imagemview.h"
#include "ui/imageview.h"
#include "ui/pximage_qimage.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/rollpanel.h"

namespace {

constexpr int kBottomBarHeight = 64;
constexpr int kTabsWidth = 280;
constexpr int kThumbPanelWidth = 190;
constexpr int kStripThumbWidth = 160;
constexpr int kStripThumbHeight = 150;
constexpr int kProgressWidth = 414;
constexpr int kProgressWidthWithCancel = 470;
constexpr int kTransitionMs = 200;
// Limit of the zoom buttons in percent. UpdateZoom greys the plus button out at this value, and
// the OnZoomIn handler pulls a larger zoom back to it; Zoom itself does not apply it.
constexpr int kMaxButtonZoom = 2000;
constexpr int kRefreshDelayMs = 400;
// A watermark row holds its two 25-pixel buttons 2 pixels below its top.
constexpr int kLayerRowHeight = 30;
constexpr int kLayerButtonSize = 25;
// The delete button ends 254 pixels right of the row's left edge.
constexpr int kLayerRowWidth = 256;

QToolButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  return button;
}

std::string FileNameOnly(const std::string& path) { return std::filesystem::path(path).filename().string(); }

TMultiFrame* Browser() { return MainForm ? MainForm->MultiFrame : nullptr; }

// A button picture of the watermark list: the icon on a raised face, or a sunken one.
QPixmap LayerButtonImage(const QIcon& icon, bool pressed) {
  QPixmap pixmap(kLayerButtonSize, kLayerButtonSize);
  pixmap.fill(pressed ? QColor(0x3D, 0x3D, 0x3D) : QColor(0x5A, 0x5A, 0x5A));
  QPainter painter(&pixmap);
  icon.paint(&painter, QRect(4, 4, kLayerButtonSize - 8, kLayerButtonSize - 8));
  return pixmap;
}

// Paints a row of the watermark list, then whatever the owner draws over it (the button
// under the pointer).
class TLayerRowDelegate : public QStyledItemDelegate {
 public:
  TLayerRowDelegate(QObject* parent, std::function<void(QPainter&, const QRect&)> over)
      : QStyledItemDelegate(parent), over_(std::move(over)) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    over_(*painter, option.rect);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), kLayerRowHeight));
    return size;
  }

 private:
  std::function<void(QPainter&, const QRect&)> over_;
};

// The shortcut hook on the whole application: it sees every key press, and only those, so
// that the frame's own filters on its controls never handle an event a second time.
class TKeyHook : public QObject {
 public:
  TKeyHook(QObject* parent, std::function<bool(QObject*, QKeyEvent*)> on_key)
      : QObject(parent), on_key_(std::move(on_key)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The type test comes first because the cast is valid for key events alone. True keeps the key
    // from the control it was meant for; a key that the callback declines goes on as usual.
    return event->type() == QEvent::KeyPress && on_key_(watched, static_cast<QKeyEvent*>(event));
  }

 private:
  std::function<bool(QObject*, QKeyEvent*)> on_key_;
};

bool IsEditControl(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w);
}

}  // namespace

TSingleFrame::TSingleFrame(QWidget* parent) : QFrame(parent) {
  setObjectName("SingleFrame");
  AskDeleteConfirmation = [this](const QString& text, bool& dont) { return ConfirmWithDontShowAgain(this, text, dont); };
  AskYesNo = [this](const QString& text) { return ConfirmYesNo(this, text); };
  ShowError = [this](const QString& text) { ShowErrorMessage(this, text); };
  AskExistingFiles = [this](const QString& text) { return AskReplaceOrKeepBoth(this, text); };
  key_hook_ = new TKeyHook(this, [this](QObject* watched, QKeyEvent* key) { return KeyHook(watched, key); });
  InterfaceTimer = new TDelayTimer(kRefreshDelayMs, [this] { InterfaceTimerTick(); }, this);

  BuildViewPanel();
  BuildThumbPanel();
  BuildTabsPanel();
  BuildBottomBar();
  BuildMenu();

  auto* centre = new QVBoxLayout;
  centre->setContentsMargins(0, 0, 0, 0);
  centre->setSpacing(0);
  centre->addWidget(SinglePanel, 1);
  centre->addWidget(ImagePanel);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ThumbPanel);
  layout->addLayout(centre, 1);
  layout->addWidget(TabsPanel);
  built_ = true;
}

TSingleFrame::~TSingleFrame() {
  qApp->removeEventFilter(key_hook_);
  // The engine is the view's back-buffer event: it goes first.
  RenderEngine.reset();
}

// --- Building -------------------------------------------------------------------------------

void TSingleFrame::BuildViewPanel() {
  SinglePanel = new QWidget(this);
  SinglePanel->setObjectName("SinglePanel");
  SingleView = new TPxImageView(SinglePanel);
  SingleView->setObjectName("SingleView");
  SingleView->SetBackground(0);
  SingleView->SetScrollBars(pxsbNone);
  // Dragging moves layers at rest; ViewMouse switches to scrolling for a drag that starts off a
  // watermark, and back to this mode when the button is released.
  SingleView->SetMouseInteract({miMoveLayers});
  auto* layout = new QVBoxLayout(SinglePanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(SingleView);
  // This label and FailureLabel are children of the panel but not in its layout, so they float
  // over the view, and FrameResize has to centre them after a change of size.
  HourGlassImage = new QLabel(SinglePanel);
  HourGlassImage->setObjectName("HourGlassImage");
  HourGlassImage->setText("\u231B");
  HourGlassImage->setStyleSheet("color: white; font-size: 32px;");
  HourGlassImage->adjustSize();
  HourGlassImage->hide();
  FailureLabel = new QLabel(SinglePanel);
  FailureLabel->setObjectName("FailureLabel");
  FailureLabel->setAlignment(Qt::AlignCenter);
  FailureLabel->setWordWrap(true);
  FailureLabel->setStyleSheet("color: white; background: rgba(90, 20, 20, 200); padding: 12px;");
  FailureLabel->hide();
  SingleView->viewport()->installEventFilter(this);
  SingleView->OnProgress = [this](Integer per) { ViewProgress(per); };
  SingleView->OnFinishWork = [this] { ViewFinishWork(); };
  // A current zoom above 2000 makes the handler write 2000, while at 1500 it leaves the argument
  // alone. The box is refreshed by a queued call, which runs once control is back in the event
  // loop and so reads the zoom as it stands after the handler has returned.
  SingleView->OnZoomIn = [this](double& zoom) {
    if (SingleView->Zoom() > kMaxButtonZoom) zoom = kMaxButtonZoom;
    QMetaObject::invokeMethod(this, [this] { UpdateZoom(SingleView->Zoom()); }, Qt::QueuedConnection);
  };
  SingleView->OnZoomOut = SingleView->OnZoomIn;
  SingleView->OnViewChange = [this] {
    // Needed because this panel is built before the strip that creates the button.
    if (T_DButton) T_DButton->hide();
  };
}

void TSingleFrame::BuildThumbPanel() {
  ThumbPanel = new TRollPanel(this, "\u25B6");
  ThumbPanel->setObjectName("ThumbPanel");
  ThumbPanel->setMaximumWidth(kThumbPanelWidth);
  auto* caption = new QLabel("Selection", ThumbPanel);
  caption->setObjectName("ThumbCaption");
  caption->installEventFilter(this);
  ImagesMView = new TPxImageMView(ThumbPanel);
  ImagesMView->setObjectName("ImagesMView");
  ImagesMView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* layout = new QVBoxLayout(ThumbPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(caption);
  layout->addWidget(ImagesMView, 1);
  // One button serves the whole strip: StripMouseMove moves it to the thumbnail under the pointer.
  // As a child of the viewport it takes viewport coordinates, and it stays hidden until there is
  // such a thumbnail.
  T_DButton = Button(ImagesMView->viewport(), "T_DButton", "\u2715");
  T_DButton->setFixedSize(20, 19);
  T_DButton->setToolTip("Delete from selection");
  T_DButton->hide();
  connect(T_DButton, &QToolButton::clicked, this, [this] { StripRemoveClick(); });
  ImagesMView->OnSelectionChange = [this] { StripSelectionChanged(); };
  ImagesMView->OnViewChange = [this] { T_DButton->hide(); };
  ImagesMView->OnImageDraw = [this](int index, QPainter& painter, const QRect& rect) {
    if (ImagesMView->ImageWidth(index) != 0 || ImagesMView->ImageHeight(index) != 0) return;
    const QImage& picture = StripPlaceholder();
    // Each side takes the smaller of picture and cell, so the placeholder is never enlarged: a
    // picture of 160 by 160 in a cell 150 high is drawn 150 high, then centred.
    QRect target(QPoint(0, 0), picture.size().boundedTo(rect.size()));
    target.moveCenter(rect.center());
    painter.drawImage(target, picture);
  };
  ImagesMView->viewport()->installEventFilter(this);
  ThumbPanel->installEventFilter(this);
  connect(ThumbPanel, &TRollPanel::RolledChanged, this, [this] { ThumbPanelRolled(); });
  ThumbPanel->hide();
}

QWidget* TSingleFrame::BuildWatermarkSheet() {
  auto* sheet = new QWidget;
  auto* layout = new QVBoxLayout(sheet);
  // Narrow margins: a watermark row needs its full width for the two buttons at its right.
  layout->setContentsMargins(2, 4, 2, 4);
  PresetBox = new QComboBox(sheet);
  PresetBox->setObjectName("PresetBox");
  PresetBox->setPlaceholderText("Select preset");
  TempSaveButton = Button(sheet, "TempSaveButton", "Save");
  TempDeleteButton = Button(sheet, "TempDeleteButton", "Delete");
  auto* presets = new QHBoxLayout;
  presets->addWidget(PresetBox, 1);
  presets->addWidget(TempSaveButton);
  presets->addWidget(TempDeleteButton);
  WLayersBox = new QListWidget(sheet);
  WLayersBox->setObjectName("WLayersBox");
  WLayersBox->setMouseTracking(true);
  WLayersBox->viewport()->installEventFilter(this);
  WLayersBox->setMinimumWidth(kLayerRowWidth + 2 * WLayersBox->frameWidth());
  // Raised and sunken picture of the details button, an empty slot, then the same pair for the
  // trash button. DrawLayerButtons receives the list whole, so a change of order must be matched
  // there.
  WList = {LayerButtonImage(style()->standardIcon(QStyle::SP_FileDialogDetailedView), false),
           LayerButtonImage(style()->standardIcon(QStyle::SP_FileDialogDetailedView), true), QPixmap(),
           LayerButtonImage(style()->standardIcon(QStyle::SP_TrashIcon), false),
           LayerButtonImage(style()->standardIcon(QStyle::SP_TrashIcon), true)};
  WLayersBox->setItemDelegate(new TLayerRowDelegate(WLayersBox, [this](QPainter& painter, const QRect& row) {
    bool delete_hit = false, options_hit = false;
    DrawLayerButtons(layer_pointer_.x(), layer_pointer_.y(), row, delete_hit, options_hit, layer_pressed_, WList,
                     painter);
  }));
  AddWatermarkButton = Button(sheet, "AddWatermarkButton", "Add Watermark");
  AddWatermarkButton->setPopupMode(QToolButton::InstantPopup);
  auto* add = new QMenu(AddWatermarkButton);
  // Binds one watermark type to a menu entry. The hook is looked up at the click, not here,
  // because StartWatermarks fills the hooks after the sheet is built and DestroyFrame empties them
  // again.
  const auto adder = [this](TWatermarkType type) {
    return [this, type] {
      if (WatermarkHooks.AddWatermark) WatermarkHooks.AddWatermark(type);
    };
  };
  connect(add->addAction("Text"), &QAction::triggered, this, adder(wtText));
  connect(add->addAction("Logo"), &QAction::triggered, this, adder(wtLogo));
  connect(add->addAction("Lines"), &QAction::triggered, this, adder(wtLines));
  AddWatermarkButton->setMenu(add);
  connect(TempSaveButton, &QToolButton::clicked, this, [this] {
    if (WatermarkHooks.SaveCurrentTemplate) WatermarkHooks.SaveCurrentTemplate();
  });
  connect(TempDeleteButton, &QToolButton::clicked, this, [this] {
    if (WatermarkHooks.DeleteCurrentTemplate) WatermarkHooks.DeleteCurrentTemplate();
  });
  layout->addLayout(presets);
  layout->addWidget(WLayersBox, 1);
  layout->addWidget(AddWatermarkButton);
  return sheet;
}

QWidget* TSingleFrame::BuildExifSheet() {
  auto* sheet = new QWidget;
  auto* layout = new QVBoxLayout(sheet);
  ExifView = new QTreeWidget(sheet);
  ExifView->setObjectName("ExifView");
  ExifView->setColumnCount(5);
  ExifView->setRootIsDecorated(false);
  // The summary is its captions: the strip is as tall as its header, and each caption takes
  // what its text needs with a slim margin, so that the five fit the panel's width.
  ExifView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ExifView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ExifView->header()->setStyleSheet("QHeaderView::section { padding: 2px 1px; }");
  ExifView->header()->setMinimumSectionSize(0);
  ExifView->header()->setStretchLastSection(false);
  ExifView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  ExifView->header()->setSectionsClickable(false);
  ExifView->setFixedHeight(ExifView->header()->sizeHint().height() + 2 * ExifView->frameWidth());
  ExifTable = new QTreeWidget(sheet);
  ExifTable->setObjectName("ExifTable");
  ExifTable->setColumnCount(3);
  ExifTable->setHeaderHidden(true);
  ExifTable->setRootIsDecorated(false);
  ExifTable->setColumnHidden(0, true);
  // The names take the width of the longest one; the values the rest, cut after a whole
  // word where they do not fit ("Auto, Fired, Red-eye…"), and whole in a tip.
  ExifTable->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  ExifTable->header()->setStretchLastSection(true);
  ExifTable->setTextElideMode(Qt::ElideRight);
  ExifTable->setItemDelegateForColumn(2, new TWordElideDelegate(ExifTable));
  ExifLabel = new QLabel("No Exif found", sheet);
  ExifLabel->setObjectName("ExifLabel");
  layout->addWidget(ExifView);
  layout->addWidget(ExifTable, 1);
  layout->addWidget(ExifLabel);
  return sheet;
}

void TSingleFrame::BuildTabsPanel() {
  TabsPanel = new TRollPanel(this);
  TabsPanel->setObjectName("TabsPanel");
  TabsPanel->setMaximumWidth(kTabsWidth);
  TabsPanel->installEventFilter(this);
  auto* caption = new QLabel("Actions", TabsPanel);
  // eventFilter recognises this caption, and the strip's "ThumbCaption", by object name: with
  // another name here a double click on it would no longer roll the panel.
  caption->setObjectName("TabsCaption");
  caption->installEventFilter(this);
  PageControl = new QTabWidget(TabsPanel);
  PageControl->setObjectName("PageControl");
  // The sliders stand taller than a small window: they scroll rather than push the window's
  // minimum height up.
  auto* editScroll = new QScrollArea;
  editScroll->setObjectName("EditScroll");
  editScroll->setFrameShape(QFrame::NoFrame);
  editScroll->setWidgetResizable(true);
  editScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editScroll->setWidget(BuildEditSheet());
  PageControl->addTab(editScroll, "Edit");
  PageControl->addTab(BuildWatermarkSheet(), "Watermarks");
  PageControl->addTab(BuildExifSheet(), "Exif");
  auto* layout = new QVBoxLayout(TabsPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(caption);
  layout->addWidget(PageControl, 1);
}

void TSingleFrame::BuildBottomBar() {
  ImagePanel = new QWidget(this);
  ImagePanel->setObjectName("ImagePanel");
  ImagePanel->setFixedHeight(kBottomBarHeight);
  ImagePanel->installEventFilter(this);
  BackButton = Button(ImagePanel, "BackButton", "Back");
  // The bar has no layout: the two buttons at the left are placed by hand, and a button 24 high
  // goes to (64 - 24) / 2 = 20. FrameResize centres the zoom row.
  BackButton->move(4, (kBottomBarHeight - BackButton->sizeHint().height()) / 2);
  connect(BackButton, &QToolButton::clicked, this, [this] { BackToBrowser(); });
  ExportButton = Button(ImagePanel, "ExportButton", "Export");
  ExportButton->move(BackButton->x() + BackButton->sizeHint().width() + 6,
                     (kBottomBarHeight - ExportButton->sizeHint().height()) / 2);
  connect(ExportButton, &QToolButton::clicked, this, [this] { ExportButtonClick(); });
  ImageOptionsPanel = new QWidget(ImagePanel);
  ImageOptionsPanel->setObjectName("ImageOptionsPanel");
  ImageBack = Button(nullptr, "ImageBack", "\u25C0");
  ZMinus = Button(nullptr, "ZMinus", "-");
  ZoomSize = new QComboBox;
  ZoomSize->setObjectName("ZoomSize");
  ZoomSize->setEditable(true);
  ZoomSize->setInsertPolicy(QComboBox::NoInsert);
  // "Fit" has to stay first and keep its spelling: Zoom, ViewFinishWork and ThumbPanelRolled
  // address it as index 0, and RefitWhenFitChosen compares the text.
  ZoomSize->addItems({"Fit", "10%", "20%", "30%", "50%", "75%", "100%", "150%", "200%", "250%", "500%"});
  ZPlus = Button(nullptr, "ZPlus", "+");
  ImageNext = Button(nullptr, "ImageNext", "\u25B6");
  auto* row = new QHBoxLayout(ImageOptionsPanel);
  row->setContentsMargins(4, 4, 4, 4);
  for (QWidget* w : {static_cast<QWidget*>(ImageBack), static_cast<QWidget*>(ZMinus), static_cast<QWidget*>(ZoomSize),
                     static_cast<QWidget*>(ZPlus), static_cast<QWidget*>(ImageNext)}) {
    w->setParent(ImageOptionsPanel);
    row->addWidget(w);
  }
  connect(ImageBack, &QToolButton::clicked, this, [this] { ShowPreviousImage(); });
  connect(ImageNext, &QToolButton::clicked, this, [this] { ShowNextImage(); });
  connect(ZPlus, &QToolButton::clicked, this, [this] { ZPlusClick(); });
  connect(ZMinus, &QToolButton::clicked, this, [this] { ZMinusClick(); });
  // The box applies its text when its list closes and on Enter.
  connect(ZoomSize, &QComboBox::activated, this, [this](int) { Zoom(ZoomSize->currentText().toStdString()); });
  connect(ZoomSize->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { Zoom(ZoomSize->currentText().toStdString()); });

  // A child of the frame, not of the bottom bar it covers: SetLockedInterface disables the bar,
  // and a panel inside it would lose the use of its Cancel button. No layout holds it; FrameResize
  // places it.
  ProgressPanel = new QWidget(this);
  ProgressPanel->setObjectName("ProgressPanel");
  ProgressBar = new QProgressBar(ProgressPanel);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(0, 100);
  ProgressBar->setTextVisible(true);
  CancelButton = Button(ProgressPanel, "CancelButton", "Cancel");
  connect(CancelButton, &QToolButton::clicked, this, [this] { CancelButtonClick(); });
  auto* progress = new QHBoxLayout(ProgressPanel);
  progress->setContentsMargins(4, 4, 4, 4);
  progress->addWidget(ProgressBar, 1);
  progress->addWidget(CancelButton);
  ProgressPanel->hide();
}

void TSingleFrame::BuildMenu() {
  SinglePopupMenu = new QMenu(this);
  SinglePopupMenu->setObjectName("SinglePopupMenu");
  SetWallpaper1 = SinglePopupMenu->addAction("Set as wallpaper");
  SinglePopupMenu->addSeparator();
  RotateLeft1 = SinglePopupMenu->addAction("Rotate Left");
  RotateRight1 = SinglePopupMenu->addAction("Rotate Right");
  SinglePopupMenu->addSeparator();
  DeleteFromSelection1 = SinglePopupMenu->addAction("Delete from selection");
  DeleteFromDrive1 = SinglePopupMenu->addAction("Delete from drive");
  SinglePopupMenu->addSeparator();
  BackToViewer1 = SinglePopupMenu->addAction("Back to Viewer");
  connect(SetWallpaper1, &QAction::triggered, this, [this] {
    try {
      SetWallpaper(ViewFileName());
    } catch (const Exception& e) {
      ShowErrorMessage(this, QString::fromStdString(e.Message()));
    }
  });
  connect(RotateLeft1, &QAction::triggered, this, [this] { RotateLeft(false); });
  connect(RotateRight1, &QAction::triggered, this, [this] { RotateRight(false); });
  connect(DeleteFromSelection1, &QAction::triggered, this, [this] { RunImageAction(iaDeleteSelection); });
  // For a single photo only the file is deleted; in a selection the entry has to leave Selection
  // and the strip too.
  connect(DeleteFromDrive1, &QAction::triggered, this,
          [this] { RunImageAction(Single ? iaDelete : iaDeleteSelectionAndFile); });
  connect(BackToViewer1, &QAction::triggered, this, [this] { BackToBrowser(); });

  ZoomPlusAction = new QAction(this);
  ZoomMinusAction = new QAction(this);
  connect(ZoomPlusAction, &QAction::triggered, this, [this] {
    if (isVisible()) ZPlusClick();
  });
  connect(ZoomMinusAction, &QAction::triggered, this, [this] {
    if (isVisible()) ZMinusClick();
  });
  addAction(ZoomPlusAction);
  addAction(ZoomMinusAction);
}

// --- Frame life -----------------------------------------------------------------------------

void TSingleFrame::InitializeFrame() {
  RenderEngine = std::make_unique<TRenderEngine>(SingleView);
  RenderEngine->ShowImageEditButtons = [this](bool state) { ShowImageEditButtons(state); };
  TOptions* options = TOptions::GetOptions();
  TPxImageIO& io = SingleView->IO();
  io.Params().SetEnableAdjustOrientation(true);
  io.SetAsyncMode(true);
  SingleView->SetZoomFilter(options->ZoomFilter());

  ImagesMView->SetThumbSize(kStripThumbWidth, kStripThumbHeight);
  ImagesMView->SetGridWidth(1);
  ImagesMView->SetVertBorder(2);
  ImagesMView->SetHorizBorder(2);
  ImagesMView->SetUseExifThumbnail(true);
  ImagesMView->SetEnableAdjustOrientation(true);
  ImagesMView->SetCacheSize(options->CacheSize());
  ImagesMView->SetKeptInvisible(options->CacheSize() / 2);
  ImagesMView->SetSaveToDisk(options->SaveToDisk());
  ImagesMView->SetThreadPoolSize(ProcessorCount());

  Selection.clear();
  // Qt marks keys of the number pad with a modifier of their own, so each action needs two
  // sequences, such as Ctrl and plus on the main keys and on the pad.
  const auto keys = [](Qt::Key key) {
    return QList<QKeySequence>{QKeySequence(QKeyCombination(Qt::ControlModifier, key)),
                               QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, key))};
  };
  ZoomPlusAction->setShortcuts(keys(Qt::Key_Plus));
  ZoomMinusAction->setShortcuts(keys(Qt::Key_Minus));
  ShowIOPr = true;
  NeedRevertBack = false;
  // The shortcut hook: keys reach the viewer wherever the focus is inside it.
  qApp->installEventFilter(key_hook_);
  // The callbacks capture this frame, so the save engine must lose them before the frame goes,
  // which DestroyFrame sees to. The first tells whether the viewer is visible; the other two open
  // and advance the progress panel.
  TSaveEngine::GetSave()->SetViewerCalls(
      {[this] { return isVisible(); },
       [this](const std::string& caption) { ShowProgressPanel(caption, ptSaveFiles, true); },
       [this] { UpdateSaveProgress(); }});
  StartWatermarks(options->TemplateDataFolder());
}

// Stops whatever may still write to the frame, then frees what it used. CancelAction is raised
// first because the workers hold its address, and joining them could otherwise last until their
// work is done. The later steps follow the same rule: users go before the things they use.
void TSingleFrame::DestroyFrame() {
  CancelAction = true;
  Workers.CancelAndJoin();
  // A running batch reports into this frame's fields: it ends before they go.
  TSaveEngine::GetSave()->CancelAndWait();
  TSaveEngine::GetSave()->SetViewerCalls({});
  SingleView->IO().WaitThreads(true);
  Selection.clear();
  RenderEngine.reset();
  // The hooks hold a bare pointer to the watermark engine, so they are emptied before it is
  // destroyed.
  WatermarkHooks = {};
  WatermarkEngine.reset();
  HourGlass.reset();
  qApp->removeEventFilter(key_hook_);
}

void TSingleFrame::StartWatermarks(const std::string& TemplatesFolder) {
  // The watermark list's glyphs by type: text, logo, lines.
  QList<QIcon> glyphs;
  for (const QString& mark : {QString("T"), QString("\u25A3"), QString("\u2573")}) {
    QPixmap glyph(20, 20);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(glyph.rect(), Qt::AlignCenter, mark);
    painter.end();
    glyphs.append(QIcon(glyph));
  }
  WatermarkEngine = std::make_unique<TWatermarkEngine>(
      TVisualWatermarksControls{SingleView, WLayersBox, PresetBox, WOptionsForm, glyphs}, TemplatesFolder);
  TWatermarkEngine* engine = WatermarkEngine.get();
  // Asks for the current template at each call and keeps no pointer to it, so the hooks follow a
  // change of template. They use the answer untested: a template has to be current whenever one of
  // them is called.
  const auto current = [engine] { return engine->CurrentTemplate.get(); };
  WatermarkHooks.SaveCurrentTemplate = [engine] { engine->SaveCurrentTemplate(); };
  WatermarkHooks.DeleteCurrentTemplate = [engine] { engine->DeleteCurrentTemplate(); };
  WatermarkHooks.AddWatermark = [current](TWatermarkType type) { current()->AddWatermark(type); };
  WatermarkHooks.SelectWatermark = [current](int index) { current()->SelectWatermark(index); };
  WatermarkHooks.ShowOptionsForm = [current] { current()->ShowOptionsForm(); };
  WatermarkHooks.DeleteCurrentWatermark = [current] { current()->DeleteCurrentWatermark(); };
  WatermarkHooks.BeforeRefresh = [current] { current()->BeforeRefresh(); };
  WatermarkHooks.RefreshTemplate = [current] { current()->RefreshTemplate(); };
}

std::string TSingleFrame::ViewFileName() const {
  const std::string name = SingleView->IO().Params().FileName();
  if (!name.empty()) return name;
  return Selection.empty() ? std::string() : Selection.front();
}

// Opens a selection. Selection is set before the strip is filled because StripSelectionChanged
// checks the strip's index against it; that call is made outright, so the load does not depend on
// whether SetSelectedImage raises an event. With an empty list it returns at once and nothing is
// loaded.
void TSingleFrame::ShowFrame(const std::vector<std::string>& SelectionList) {
  Selection = SelectionList;
  ImagesMView->Clear();
  for (const std::string& path : Selection) ImagesMView->AppendFile(path);
  ThumbPanel->setVisible(Selection.size() >= 2);
  ImagesMView->SetSelectedImage(0);
  StripSelectionChanged();
  BringFrameToFront(this);
  Single = false;
  DeleteFromSelection1->setEnabled(true);
  RenderEngine->SetDefaults();
  UpdateControlsFromOptions();
  TSaveEngine::GetSave()->SetHandles(&Progress, &CancelAction);
  MultiEditPanel->show();
  SingleEditPanel->hide();
  RotateLeft1->setEnabled(false);
  RotateRight1->setEnabled(false);
  FrameResize();
}

// Opens one photo of the browser as a selection of one entry. The list version runs first because
// it sets Single to false and shows the controls for several photos; the lines after it reverse
// that for one photo.
void TSingleFrame::ShowFrame(int Index) {
  IIndex = Index;
  TMultiFrame* browser = Browser();
  ShowFrame(std::vector<std::string>{browser ? browser->GetImageSinglePath(Index) : std::string()});
  Single = true;
  RotateLeft1->setEnabled(true);
  RotateRight1->setEnabled(true);
  UpdateControlsFromOptions();
  SingleEditPanel->show();
  MultiEditPanel->hide();
  DeleteFromSelection1->setEnabled(false);
  ThumbPanel->hide();
}

void TSingleFrame::FrameResize() {
  ImageOptionsPanel->adjustSize();
  ImageOptionsPanel->move((ImagePanel->width() - ImageOptionsPanel->width()) / 2,
                          (ImagePanel->height() - ImageOptionsPanel->height()) / 2);
  HourGlassImage->move((SinglePanel->width() - HourGlassImage->width()) / 2,
                       (SinglePanel->height() - HourGlassImage->height()) / 2);
  PlaceFailureLabel();
  if (ProgressPanel->isVisible()) {
    // The panel and the bar have different parents, so the bar's corner is first translated into
    // frame coordinates; with a bar 1000 wide and a panel 414 wide, the panel starts (1000 - 414)
    // / 2 = 293 pixels from the bar's left edge.
    const QPoint bar = ImagePanel->mapTo(this, QPoint(0, 0));
    ProgressPanel->move(bar.x() + (ImagePanel->width() - ProgressPanel->width()) / 2, bar.y() + 2);
    ProgressPanel->raise();
  }
}

void TSingleFrame::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  FrameResize();
  // A new frame size goes back to "Fit", whatever zoom was chosen before; Zoom does nothing while
  // the frame is hidden.
  Zoom("Fit");
}

// --- Loading --------------------------------------------------------------------------------

void TSingleFrame::StripSelectionChanged() {
  const int index = ImagesMView->SelectedImage();
  // Strip and Selection are changed one after the other, so an event in between can bring an index
  // that does not fit; with an empty Selection no index does.
  if (index < 0 || index >= int(Selection.size())) return;
  SingleView->Clear();
  LoadImageFile(Selection[size_t(index)]);
}

// Starts a load and returns; ViewFinishWork completes it. The paint lock taken first is released
// there, and the wait for earlier load threads comes before the bitmap is freed, since they may
// still be filling it. load_reported_ is reset before the load starts, so that its first report
// finds the flag down.
void TSingleFrame::LoadImageFile(const std::string& FileName) {
  SingleView->LockPaint();
  ShowIOPr = IsLargeFile(FileName);
  SingleView->IO().WaitThreads(true);
  SingleView->SetLayersCurrent(0);
  SingleView->PrepareTransition();
  // A file that cannot be read must not leave the previous picture standing for it.
  SingleView->PxBitmap().FreeImage();
  FailureLabel->hide();
  load_reported_ = false;
  SingleView->IO().LoadFromFile(FileName);
  if (WatermarkHooks.BeforeRefresh) WatermarkHooks.BeforeRefresh();
}

void TSingleFrame::ViewProgress(Integer per) {
  // The first report of a load locks the view until the load ends, whatever its value: a
  // small picture may start above 0 %, and a reader that reports 0 % for many rows (every
  // row of a Targa picture) would lock it once per report and leave it black for good.
  if (!load_reported_) {
    load_reported_ = true;
    SingleView->LockUpdate();
    if (ShowIOPr) {
      // The controls stay unlocked here, so the user can move on to another picture during a slow
      // load.
      ShowProgressPanel("Opening image", ptOpenFiles, false, false);
      HourGlassImage->show();
      HourGlassImage->raise();
    }
  }
  // Loads that opened no panel leave ProgType alone, so their reports, and those that come during
  // a delete or a save, do not move the bar.
  if (ProgType != ptOpenFiles) return;
  if (per < 100) {
    ProgressBar->setValue(per);
  } else {
    ProgType = ptNone;
    ProgressPanel->hide();
    HourGlassImage->hide();
  }
}

// One side is enough: in a view of 800 by 600 a photo of 700 by 650 is larger and gets fitted,
// while one of 700 by 500 is shown at 100 %.
bool TSingleFrame::ImageLargerThanView() const {
  const TPxBitmap& photo = SingleView->PxBitmap();
  return SingleView->viewport()->width() < photo.Width() || SingleView->viewport()->height() < photo.Height();
}

void TSingleFrame::ViewFinishWork() {
  // The scroll bars go while the picture is measured and fitted, because they take room from the
  // viewport; they return once the zoom is set.
  SingleView->SetScrollBars(pxsbNone);
  SingleView->UnlockUpdate();
  // The end of a load that a newer one cancelled: the newer one fits its own picture.
  const bool superseded = SingleView->IO().AsyncRunning() > 0;
  const bool failed = !superseded && SingleView->IO().Aborting();
  if (!superseded) {
    if (ImageLargerThanView()) {
      SingleView->Fit();
      // Only changes the display: the box is connected to activated, which Qt emits for the user's
      // choice and not for this call.
      ZoomSize->setCurrentIndex(0);
    } else {
      SingleView->SetZoom(100);
      UpdateZoom(100);
    }
  }
  SingleView->SetScrollBars(pxsbBoth);
  if (!superseded && WatermarkHooks.RefreshTemplate) WatermarkHooks.RefreshTemplate();
  // Done for a superseded load as well, because each LoadImageFile took a paint lock of its own.
  SingleView->UnlockPaint();
  // An older load stops here: its EXIF data and caption would describe a picture that is no longer
  // wanted.
  if (superseded) return;
  SingleView->RunTransition(pxtCrossDissolve, kTransitionMs);
  if (failed) ShowLoadFailure();
  else ShowExifInfo();
  EditsAfterLoad(failed);
}

void TSingleFrame::ShowLoadFailure() {
  const std::string file = ViewFileName();
  const bool nothing_read = SingleView->PxBitmap().IsEmpty();
  FailureLabel->setText(QString::fromStdString(LoadFailureText(file, SingleView->IO().LastFailureReason())));
  // After setText, because the label's height depends on how the new text wraps.
  PlaceFailureLabel();
  FailureLabel->show();
  FailureLabel->raise();
  // The rows read before the fault are shown, with the file's own size and EXIF.
  if (!nothing_read) {
    ShowExifInfo();
    return;
  }
  if (MainForm) MainForm->UpdateCaption(FileNameOnly(file) + " (cannot be opened)");
  ExifTable->clear();
  ExifView->hide();
  ExifTable->hide();
  ExifLabel->show();
}

void TSingleFrame::PlaceFailureLabel() {
  // The width stays between 120 and 520, if possible with 40 pixels to spare: a panel of 1000
  // gives 520, one of 400 gives 360, and one of 100 gives 60, which is raised to 120. It is fixed
  // before adjustSize, which then finds the height for the wrapped text.
  const int width = std::min(SinglePanel->width() - 40, 520);
  FailureLabel->setFixedWidth(std::max(width, 120));
  FailureLabel->adjustSize();
  FailureLabel->move((SinglePanel->width() - FailureLabel->width()) / 2,
                     (SinglePanel->height() - FailureLabel->height()) / 2);
}

void TSingleFrame::ShowExifInfo() {
  const TIOParamsVals& params = SingleView->IO().Params();
  const std::string file = ViewFileName();
  if (MainForm)
    MainForm->UpdateCaption(FileNameOnly(file) + " (" + std::to_string(params.Width()) + " px X " +
                            std::to_string(params.Height()) + " px)");
  if (!params.EXIF_HasEXIFData()) {
    ExifLabel->show();
    ExifView->hide();
    ExifTable->hide();
    return;
  }
  const auto captions = ExifViewCaptions(params);
  ExifView->setHeaderLabels(QStringList(captions.begin(), captions.end()));
  ExifTable->clear();
  for (const TExifRow& row : ExifTableRows(params, file)) {
    auto* item = new QTreeWidgetItem(ExifTable, QStringList{row.Key, row.Name, row.Value});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setToolTip(2, row.Value);
  }
  ExifView->show();
  ExifTable->show();
  ExifLabel->hide();
}

// --- Zoom -----------------------------------------------------------------------------------

void TSingleFrame::Zoom(const std::string& Value) {
  if (!isVisible()) return;
  const int percent = ParseZoomPercent(Value);
  if (percent == -1) {
    SingleView->Fit();
    ZoomSize->setCurrentIndex(0);
  } else {
    SingleView->SetZoom(percent);
    ZoomSize->setEditText(QString::number(percent) + "%");
  }
}

void TSingleFrame::RefitWhenFitChosen() {
  // A quarter turn swaps the picture's sides, a side panel changes the view's: "Fit" must fit
  // it again.
  if (ZoomSize->currentText() == "Fit") Zoom("Fit");
}

// The text shows the value passed in, rounded to a whole number (66.6 gives 67%), while the
// buttons follow the view's own zoom: plus goes off from 2000, minus at exactly 1.
void TSingleFrame::UpdateZoom(double Value) {
  ZoomSize->setEditText(QString::number(Round(Value)) + "%");
  ZPlus->setEnabled(SingleView->Zoom() < kMaxButtonZoom);
  ZMinus->setEnabled(SingleView->Zoom() != 1);
}

void TSingleFrame::ZPlusClick() {
  SingleView->ZoomIn();
  UpdateZoom(SingleView->Zoom());
}

void TSingleFrame::ZMinusClick() {
  SingleView->ZoomOut();
  UpdateZoom(SingleView->Zoom());
}

void TSingleFrame::ToggleThumbPanel() { ThumbPanel->SetRolled(!ThumbPanel->Rolled()); }

void TSingleFrame::ThumbPanelRolled() {
  // With another entry current the box is set to "Fit" here, and a resize of the viewport then
  // fits the picture through RefitWhenFitChosen; with the first entry current the box's text is
  // applied at once.
  if (ZoomSize->currentIndex() != 0) ZoomSize->setCurrentIndex(0);
  else Zoom(ZoomSize->currentText().toStdString());
}

// --- Navigation -----------------------------------------------------------------------------

void TSingleFrame::ShowNextImage() {
  if (!Single) {
    const int index = ImagesMView->SelectedImage();
    if (index + 1 < ImagesMView->ImageCount()) {
      ImagesMView->SetSelectedImage(index + 1);
      StripSelectionChanged();
    }
    return;
  }
  TMultiFrame* browser = Browser();
  // CheckChanges can refuse the step, and then the photo and IIndex stay as they are.
  if (!browser || !CheckChanges()) return;
  // The browser does the stepping, so it is first put on the photo shown here; after GetSinglePath
  // has moved it, the index it stands on is read back into IIndex. Reading the index any earlier
  // would give the old photo.
  browser->SetSelectedImage(IIndex);
  const std::string path = browser->GetSinglePath(1);
  IIndex = browser->SelectedImage();
  Selection = {path};
  LoadImageFile(path);
}

void TSingleFrame::ShowPreviousImage() {
  if (!Single) {
    const int index = ImagesMView->SelectedImage();
    if (index > 0) {
      ImagesMView->SetSelectedImage(index - 1);
      StripSelectionChanged();
    }
    return;
  }
  TMultiFrame* browser = Browser();
  if (!browser || !CheckChanges()) return;
  browser->SetSelectedImage(IIndex);
  const std::string path = browser->GetSinglePath(-1);
  IIndex = browser->SelectedImage();
  Selection = {path};
  LoadImageFile(path);
}

void TSingleFrame::BackToBrowser() {
  if (!CheckChanges()) return;
  TMultiFrame* browser = Browser();
  if (!browser) return;
  // IIndex belongs to single mode; for a selection it may still hold the index of an earlier
  // photo, so it is not used.
  if (Single) browser->SetSelectedImage(IIndex);
  browser->UpdateSelection();
  browser->ShowFrame();
}

// True tells the hook to swallow the key, even when the action had nothing to do, such as Right on
// the last photo of a selection.
bool TSingleFrame::HandleKey(int key) {
  switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Escape: BackToBrowser(); return true;
    case Qt::Key_Space:
    case Qt::Key_Right: ShowNextImage(); return true;
    case Qt::Key_Left: ShowPreviousImage(); return true;
    case Qt::Key_Delete: RunImageAction(Single ? iaDelete : iaDeleteSelection); return true;
    default: return false;
  }
}

// --- Deletes --------------------------------------------------------------------------------

void TSingleFrame::RunImageAction(TImageAction Action) {
  // Works in three stages: ask when a file will go, take the entry out of the lists, then start a
  // worker that deletes the file. A refusal or a missing name leaves before anything has changed.
  // iaDeleteSelection skips the first and last stage, so this starting value is never used for it.
  TDeleteAnswer answer = TDeleteAnswer::ToTrash;
  if (Action == iaDelete || Action == iaDeleteSelectionAndFile) {
    const int index = ImagesMView->SelectedImage();
    const std::string going = Action == iaDelete ? ViewFileName()
                              : index >= 0 && index < int(Selection.size()) ? Selection[size_t(index)]
                                                                             : std::string();
    if (going.empty()) return;
    answer = AskBeforeDeletingFiles({going}, AskDeleteConfirmation, AskYesNo);
    if (answer == TDeleteAnswer::Cancel) return;
  }
  TMultiFrame* browser = Browser();
  std::string path;
  if (Action == iaDeleteSelection || Action == iaDeleteSelectionAndFile) {
    const int index = ImagesMView->SelectedImage();
    if (index < 0 || index >= int(Selection.size())) return;
    path = Selection[size_t(index)];
    // Selection and strip lose the same index one after the other; if one were skipped, later
    // indexes would point to the wrong photo.
    Selection.erase(Selection.begin() + index);
    ImagesMView->RemoveImage(index);
    // The browser forgets the entry that left the strip; the strip's selection after the
    // removal is the previous entry when the last one went, which is still shown.
    if (browser) {
      if (Action == iaDeleteSelection) {
        browser->DeleteFromSingle(index, false);
      } else {
        browser->DeleteFromSingle(index, true);
        browser->ReAssignSelection(Selection);
      }
    }
    if (Selection.empty()) {
      BackToBrowser();
    } else {
      // The photo that moved up into the gap is shown; if the last one went, the index steps back:
      // removing index 2 of three leaves two, and min(2, 1) selects 1.
      ImagesMView->SetSelectedImage(std::min(index, int(Selection.size()) - 1));
      StripSelectionChanged();
    }
  } else if (Action == iaDelete) {
    // UpdateProgress will ask the browser for the next photo when the worker is done, and the
    // browser must then stand on the one being deleted.
    if (browser) browser->SetSelectedImage(IIndex);
    path = ViewFileName();
  }
  if (Action == iaDelete || Action == iaDeleteSelectionAndFile) {
    // The worker gets the addresses of Progress and CancelAction, and its callback uses this
    // frame, so DestroyFrame joins Workers before the frame goes.
    auto worker = std::make_unique<TImageActionsThread>(std::vector<std::string>{path}, Action, &Progress,
                                                        &CancelAction, [this](bool done) { UpdateProgress(done); });
    worker->DeleteAnswer = answer;
    Workers.Start(std::move(worker));
    ShowProgressPanel("Deleting image", ptDelete, false);
  }
}

void TSingleFrame::UpdateProgress(bool Done) {
  ProgressBar->setValue(std::clamp<int>(Progress, 0, 100));
  if (!Done) return;
  // RunImageAction has already replaced a deleted entry of a selection on the screen, so only
  // single mode still has to find a successor.
  if (ProgType == ptDelete && Single) {
    SingleView->Clear();
    TMultiFrame* browser = Browser();
    // "Empty" is the browser's answer when no photo is left, and a missing browser is treated
    // alike; the other branch can therefore use browser without a test.
    const std::string path = browser ? browser->DeleteFromSingle(-1, false) : std::string("Empty");
    if (path == "Empty") {
      ImagesMView->Clear();
      if (browser) browser->ShowFrame();
    } else {
      IIndex = browser->SelectedImage();
      Selection = {path};
      LoadImageFile(path);
    }
  } else if (ProgType == ptRenderPercent) {
    SingleView->Update();
    const std::string failure = effect_thread_ ? effect_thread_->Failure() : std::string();
    if (!failure.empty() && ShowError) ShowError(QString::fromStdString(failure));
  }
  ProgType = ptNone;
  ProgressPanel->hide();
  SetLockedInterface(false);
}

// --- Progress panel -------------------------------------------------------------------------

void TSingleFrame::SetLockedInterface(bool Value) {
  for (QWidget* panel : {static_cast<QWidget*>(ThumbPanel), SinglePanel, static_cast<QWidget*>(TabsPanel), ImagePanel})
    panel->setEnabled(!Value);
  // KeyHook reads this flag: its filter sits on the application, so disabling the panels alone
  // would not stop the shortcuts.
  LInterface = Value;
}

void TSingleFrame::ShowProgressPanel(const std::string& Caption, TProgressType ProgressType, bool CancelButton) {
  ShowProgressPanel(Caption, ProgressType, CancelButton, true);
}

void TSingleFrame::ShowProgressPanel(const std::string& Caption, TProgressType ProgressType, bool ShowCancel,
                                     bool LockControls) {
  ProgressPanel->setFixedWidth(ShowCancel ? kProgressWidthWithCancel : kProgressWidth);
  CancelButton->setVisible(ShowCancel);
  if (LockControls) SetLockedInterface(true);
  ProgressBar->setValue(0);
  // QProgressBar puts the current percentage in place of %p, so a delete at 40 reads "Deleting
  // image 40%".
  ProgressBar->setFormat(QString::fromStdString(Caption + " ") + "%p%");
  ProgType = ProgressType;
  ProgressPanel->show();
  FrameResize();
  CancelAction = false;
}

// --- Mouse and keys -------------------------------------------------------------------------

const QImage& TSingleFrame::StripPlaceholder() {
  // Made at the first draw that needs it and then kept, since the strip may ask for it once per
  // entry on each repaint.
  if (hourglass_image_.isNull()) {
    if (!HourGlass) HourGlass = std::make_unique<TPxBitmap>();
    hourglass_image_ = HourGlassPicture(*HourGlass, kStripThumbWidth);
  }
  return hourglass_image_;
}

// The event must be a mouse event, which eventFilter makes sure of before the call. Except for a
// double click the view handles the same event afterwards, so a mode set here on a press already
// governs that press.
void TSingleFrame::ViewMouse(QEvent* event) {
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint pos = mouse->position().toPoint();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (mouse->button() == Qt::RightButton) {
        SinglePopupMenu->popup(mouse->globalPosition().toPoint());
      } else if (mouse->button() == Qt::LeftButton && SingleView->FindLayerAt(pos.x(), pos.y()) <= 0) {
        // FindLayerAt gave 0 or less, so no watermark lies under the pointer and the drag scrolls
        // the picture.
        SingleView->SetMouseInteract({miScroll});
        SingleView->viewport()->setCursor(Qt::ClosedHandCursor);
      }
      break;
    case QEvent::MouseButtonRelease:
      if (mouse->button() == Qt::LeftButton) {
        SingleView->SetMouseInteract({miMoveLayers});
        SingleView->viewport()->setCursor(Qt::ArrowCursor);
      }
      break;
    case QEvent::MouseMove:
      if (!(mouse->buttons() & Qt::LeftButton)) {
        SingleView->viewport()->setCursor(SingleView->FindLayerAt(pos.x(), pos.y()) > 0 ? Qt::OpenHandCursor
                                                                                       : Qt::ArrowCursor);
        T_DButton->hide();
      }
      // Focus follows the pointer, but only in the active window, so that passing over the view
      // does not take the keyboard from another one.
      if (!SingleView->hasFocus() && isVisible() && window()->isActiveWindow()) SingleView->setFocus();
      break;
    case QEvent::MouseButtonDblClick: BackToBrowser(); break;
    default: break;
  }
}

void TSingleFrame::StripMouseMove(int x, int y) {
  const int index = ImagesMView->ImageAtPos(x, y);
  if (index < 0) {
    T_DButton->hide();
    strip_button_index_ = -1;
    return;
  }
  // Thumbnail positions count from the start of the whole strip, so the scroll offset is taken
  // off: a thumbnail at 900 in a strip scrolled by 800 has its top at 100. With thumbnails 150
  // high and a button 19 high, the button then sits at 100 + 150 - 19 - 8 = 223.
  const int left = ImagesMView->ImageX(index) - ImagesMView->ViewX();
  const int top = ImagesMView->ImageY(index) - ImagesMView->ViewY();
  T_DButton->move(left + (ImagesMView->ThumbWidth() - T_DButton->width() - 4) / 2,
                  top + ImagesMView->ThumbHeight() - T_DButton->height() - 8);
  T_DButton->show();
  T_DButton->raise();
  strip_button_index_ = index;
}

void TSingleFrame::StripRemoveClick() {
  // The strip may have lost entries since the pointer last moved, so the remembered index is
  // tested again.
  if (strip_button_index_ < 0 || strip_button_index_ >= ImagesMView->ImageCount()) return;
  // RunImageAction removes the selected entry, so the one under the button has to be selected
  // first.
  ImagesMView->SetSelectedImage(strip_button_index_);
  T_DButton->hide();
  RunImageAction(iaDeleteSelection);
}

void TSingleFrame::WatermarkListMouse(QEvent* event, bool pressed) {
  const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
  // The row's buttons follow the pointer: hovered, or pressed while the button is down.
  layer_pointer_ = pos;
  layer_pressed_ = pressed;
  WLayersBox->viewport()->update();
  QListWidgetItem* item = WLayersBox->itemAt(pos);
  if (!pressed || !item) return;
  // Selected before anything else, because the options and delete hooks act on the current
  // watermark.
  if (WatermarkHooks.SelectWatermark) WatermarkHooks.SelectWatermark(WLayersBox->row(item));
  const QRect rect = WLayersBox->visualItemRect(item);
  if (PointInRect(pos, LayerOptionsButtonRect(rect))) {
    if (WatermarkHooks.ShowOptionsForm) WatermarkHooks.ShowOptionsForm();
  } else if (PointInRect(pos, LayerDeleteButtonRect(rect))) {
    if (WatermarkHooks.DeleteCurrentWatermark) WatermarkHooks.DeleteCurrentWatermark();
  } else {
    update();
  }
}

// Decides whether a key seen by the application filter is a viewer shortcut. Qt offers an
// unhandled key to one parent after another and the filter sees each round, so only the event for
// the focused widget counts; otherwise one press could step several photos. HandleKey stands last,
// so it acts only when the tests before it hold. Keys with a modifier are left to others.
bool TSingleFrame::KeyHook(QObject* watched, QKeyEvent* key) {
  // While an operation locks the controls the keys wait too: a load started now would
  // replace the picture an effect thread is working on.
  return built_ && isVisible() && !LInterface && !IsEditControl(QApplication::focusWidget()) &&
         (watched == QApplication::focusWidget() || !QApplication::focusWidget()) && window()->isActiveWindow() &&
         key->modifiers() == Qt::NoModifier && HandleKey(key->key());
}

bool TSingleFrame::eventFilter(QObject* watched, QEvent* event) {
  // Controls built first see events before the others exist.
  if (!built_) return QFrame::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (watched == SingleView->viewport() &&
      (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ||
       type == QEvent::MouseButtonDblClick)) {
    // A press, release or move goes on to the view after this, which needs it for dragging and
    // scrolling; the double click stops here, since BackToBrowser may have left the frame.
    ViewMouse(event);
    if (type == QEvent::MouseButtonDblClick) return true;
  }
  // The side panel rolled out or in narrows or widens the view and not the frame: "Fit" fits
  // the picture to the view it has now, not behind scroll bars to the one it had.
  if (watched == SingleView->viewport() && type == QEvent::Resize) RefitWhenFitChosen();
  if (auto* slider = qobject_cast<QSlider*>(watched)) {
    if (type == QEvent::Wheel && slider->hasFocus()) {
      const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
      // One wheel event is one step whatever its size: a delta of 120 adds 1, -360 takes away 1,
      // and 0 changes nothing.
      slider->setValue(slider->value() + (delta > 0 ? 1 : delta < 0 ? -1 : 0));
      return true;
    }
    if (type == QEvent::MouseMove && !slider->hasFocus() && isVisible() && window()->isActiveWindow()) slider->setFocus();
  }
  if (watched == ImagesMView->viewport()) {
    if (type == QEvent::MouseMove) {
      const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
      StripMouseMove(pos.x(), pos.y());
      if (!ImagesMView->hasFocus() && isVisible() && window()->isActiveWindow()) ImagesMView->setFocus();
    } else if (type == QEvent::Wheel) {
      T_DButton->hide();
    }
  }
  if (watched == ImagePanel && (type == QEvent::Enter || type == QEvent::Resize)) {
    T_DButton->hide();
    FrameResize();
  }
  if (watched == WLayersBox->viewport()) {
    if (type == QEvent::MouseButtonPress) WatermarkListMouse(event, true);
    else if (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) WatermarkListMouse(event, false);
    else if (type == QEvent::Leave) {
      // A point outside the viewport touches no row, so the repaint draws no button as hovered.
      layer_pointer_ = QPoint(-1, -1);
      layer_pressed_ = false;
      WLayersBox->viewport()->update();
    }
  }
  if (type == QEvent::MouseButtonDblClick) {
    // The click that rolls a panel out can be the first half of a double click; the double click
    // is swallowed here so that it does not roll the panel in again.
    if (ThumbPanel->JustUnrolledByStrip() || TabsPanel->JustUnrolledByStrip()) return true;
    if (watched == ThumbPanel || watched->objectName() == "ThumbCaption") {
      ToggleThumbPanel();
      return true;
    }
    if (watched == TabsPanel || watched->objectName() == "TabsCaption") {
      TabsPanel->SetRolled(!TabsPanel->Rolled());
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}
