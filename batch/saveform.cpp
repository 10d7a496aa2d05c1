/*
 * Lets the user choose how a list of images is saved and hands the list to the save engine. The
 * constructor builds the panels and connects their controls to handlers that write the format,
 * size and folder choices straight into the shared TOptions, from which the controls are loaded
 * again when the dialog is shown. The two ShowSaveForm calls set up the browser's or the viewer's
 * case, and HaveEffects tells StartButtonClick which one it is. That handler checks the list, asks
 * about existing files, starts the batch and closes the dialog; a refusal on the way leaves it
 * open.
 */
#include "batch/saveform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/filenames.h"
#include "app/options.h"
#include "app/panelcontrols.h"
#include "batch/gifframe.h"
#include "batch/jpegframe.h"
#include "batch/pngframe.h"
#include "batch/saveengine.h"
#include "batch/tiffframe.h"
#include "platform/widgets/messagebox.h"

TSaveForm* SaveForm = nullptr;

namespace {

constexpr int kFormWidth = 420;
// The templates box's entry that means no watermarks.
const QString kNoTemplate = "None";
// What a sized edit may hold, in pixels or per cent.
constexpr int kMaxSize = 65535;

// Returns the widget it was given, so that a control can be made, named and stored in one
// expression.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

QSpinBox* SizeEdit(QWidget* parent, const char* name) {
  auto* edit = Named(new QSpinBox(parent), name);
  // The spin box itself keeps values within the range, so a size of 0 can neither be typed nor set
  // from code.
  edit->setRange(1, kMaxSize);
  edit->setSingleStep(1);
  return edit;
}

}  // namespace

TSaveForm::TSaveForm(QWidget* parent) : QDialog(parent) {
  setObjectName("SaveForm");
  setWindowTitle("Save images");
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  // Messages, the folder choice and the question about existing files go through function members,
  // so the handlers below never open those dialogs directly.
  ShowMessage = [this](const QString& text) { ShowInformation(this, text); };
  ChooseFolder = [this](const QString& current) {
    return QFileDialog::getExistingDirectory(this, "Save to:", current);
  };
  AskExistingFiles = [this](const QString& text) { return AskReplaceOrKeepBoth(this, text); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(4);
  layout->addWidget(BuildFilesPanel());
  layout->addWidget(BuildTopPanel());
  layout->addWidget(BuildWatermarkPanel());
  layout->addWidget(BuildSavePanel());
  layout->addStretch(1);
  resize(kFormWidth, kBrowserHeight);
}

TSaveForm::~TSaveForm() {
  // Clears the global pointer only when it points to this form; another form stored there
  // meanwhile keeps its place.
  if (SaveForm == this) SaveForm = nullptr;
}

// --- Building -------------------------------------------------------------------------------

QWidget* TSaveForm::BuildFilesPanel() {
  FilesPanel = Named(new QWidget(this), "FilesPanel");
  // The two buttons exclude each other because they share a parent, which is Qt's default for
  // radio buttons. The width and height pair and the replace and save-to pair rely on the same
  // thing.
  SelectedBox = Named(new QRadioButton("Selected photos", FilesPanel), "SelectedBox");
  AllPhotosBox = Named(new QRadioButton("All photos in a folder", FilesPanel), "AllPhotosBox");
  auto* row = new QHBoxLayout(FilesPanel);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(SelectedBox);
  row->addWidget(AllPhotosBox);
  row->addStretch(1);
  SelectedBox->setChecked(true);
  return FilesPanel;
}

QWidget* TSaveForm::BuildTopPanel() {
  TopPanel = Named(new QWidget(this), "TopPanel");
  ConvertBox = Named(new QCheckBox("Convert to:", TopPanel), "ConvertBox");
  ConvertPanel = Named(new QWidget(TopPanel), "ConvertPanel");
  ImageFormatBox = Named(new QComboBox(ConvertPanel), "ImageFormatBox");
  // The order must match TSaveImageFormat, since the index is cast to it when stored and compared
  // with its values to pick a frame. PSD has no frame of its own, so choosing it hides all four.
  ImageFormatBox->addItems({"JPEG", "GIF", "PNG", "TIFF", "PSD"});
  JPEGFrame = new TJPEGFrame(ConvertPanel);
  GIFFrame = new TGIFFrame(ConvertPanel);
  PNGFrame = new TPNGFrame(ConvertPanel);
  TiffFrame = new TTiffFrame(ConvertPanel);
  auto* convert = new QVBoxLayout(ConvertPanel);
  convert->setContentsMargins(18, 0, 0, 0);
  convert->addWidget(ImageFormatBox);
  // The four frames share one place; one shows at a time.
  auto* frames = new QGridLayout;
  for (QWidget* frame : {static_cast<QWidget*>(JPEGFrame), static_cast<QWidget*>(GIFFrame),
                         static_cast<QWidget*>(PNGFrame), static_cast<QWidget*>(TiffFrame)})
    frames->addWidget(frame, 0, 0, Qt::AlignTop);
  convert->addLayout(frames);

  ResizeBox = Named(new QCheckBox("Resize", TopPanel), "ResizeBox");
  ResizePanel = Named(new QWidget(TopPanel), "ResizePanel");
  WidthBox = Named(new QRadioButton("Width", ResizePanel), "WidthBox");
  HeightBox = Named(new QRadioButton("Height", ResizePanel), "HeightBox");
  WidthEdit = SizeEdit(ResizePanel, "WidthEdit");
  HeightEdit = SizeEdit(ResizePanel, "HeightEdit");
  SLabel1 = Named(new QLabel("px", ResizePanel), "SLabel1");
  SLabel2 = Named(new QLabel("px", ResizePanel), "SLabel2");
  SizeTypeEdit = Named(new QComboBox(ResizePanel), "SizeTypeEdit");
  // The order must match TResizeSizeType, to which the index is cast.
  SizeTypeEdit->addItems({"pixels", "percent"});
  KRatioBox = Named(new QCheckBox("Keep aspect ratio", ResizePanel), "KRatioBox");
  auto* filterLabel = new QLabel("Filter", ResizePanel);
  FilterEdit = Named(new QComboBox(ResizePanel), "FilterEdit");
  // Entry i is the filter of ordinal i.
  FilterEdit->addItems({"None", "Triangle", "Hermite", "Bell", "BSpline", "Lanczos", "Mitchell", "Nearest", "Linear",
                        "FastLinear", "Bilinear", "Bicubic"});
  SmallImagesBox = Named(new QCheckBox("Don't resize smaller images", ResizePanel), "SmallImagesBox");
  auto* resize = new QGridLayout(ResizePanel);
  resize->setContentsMargins(18, 0, 0, 0);
  resize->setVerticalSpacing(2);
  resize->addWidget(WidthBox, 0, 0);
  resize->addWidget(WidthEdit, 0, 1);
  resize->addWidget(SLabel1, 0, 2);
  resize->addWidget(SizeTypeEdit, 0, 3);
  resize->addWidget(HeightBox, 1, 0);
  resize->addWidget(HeightEdit, 1, 1);
  resize->addWidget(SLabel2, 1, 2);
  resize->addWidget(KRatioBox, 1, 3);
  resize->addWidget(filterLabel, 2, 0);
  resize->addWidget(FilterEdit, 2, 1, 1, 3);
  resize->addWidget(SmallImagesBox, 3, 0, 1, 4);

  auto* column = new QVBoxLayout(TopPanel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(ConvertBox);
  column->addWidget(ConvertPanel);
  column->addWidget(ResizeBox);
  column->addWidget(ResizePanel);

  const auto options = [] { return TOptions::GetOptions(); };
  // The signals are connected after the boxes are filled. Adding the first entry to an empty combo
  // box already changes its index, and a handler connected earlier would write that index over the
  // saved option.
  connect(ImageFormatBox, &QComboBox::currentIndexChanged, this, [this] { ImageFormatBoxChange(); });
  connect(ConvertBox, &QCheckBox::toggled, this, [this] { ConvertBoxClick(); });
  connect(ResizeBox, &QCheckBox::toggled, this, [this] { ResizeBoxClick(); });
  connect(KRatioBox, &QCheckBox::toggled, this, [this] { KRatioBoxClick(); });
  connect(WidthBox, &QRadioButton::toggled, this, [this] { WidthBoxClick(); });
  connect(HeightBox, &QRadioButton::toggled, this, [this] { HeightBoxClick(); });
  connect(WidthEdit, &QSpinBox::valueChanged, this, [options](int v) { options()->SetResizeWidth(v); });
  connect(HeightEdit, &QSpinBox::valueChanged, this, [options](int v) { options()->SetResizeHeight(v); });
  connect(SizeTypeEdit, &QComboBox::currentIndexChanged, this, [this] { SizeTypeEditChange(); });
  connect(FilterEdit, &QComboBox::currentIndexChanged, this, [options](int index) {
    // The index is -1 when the box has no current entry, which is not a filter.
    if (index >= 0) options()->SetResizeFilter(TResampleFilter(index));
  });
  connect(SmallImagesBox, &QCheckBox::toggled, this, [options](bool on) { options()->SetResizeNotSmallImages(on); });
  return TopPanel;
}

QWidget* TSaveForm::BuildWatermarkPanel() {
  WatermarkPanel = Named(new QWidget(this), "WatermarkPanel");
  WatermarkBox = Named(new QCheckBox("Watermark", WatermarkPanel), "WatermarkBox");
  TemplatesBox = Named(new QComboBox(WatermarkPanel), "TemplatesBox");
  // Matches the watermark box, which starts unchecked; the toggled handler keeps the two in step
  // from then on.
  TemplatesBox->setEnabled(false);
  auto* row = new QHBoxLayout(WatermarkPanel);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(WatermarkBox);
  row->addWidget(TemplatesBox, 1);
  connect(WatermarkBox, &QCheckBox::toggled, this, [this](bool on) { TemplatesBox->setEnabled(on); });
  return WatermarkPanel;
}

QWidget* TSaveForm::BuildSavePanel() {
  SavePanel = Named(new QWidget(this), "SavePanel");
  ReplaceOriginalBox = Named(new QRadioButton("Replace originals", SavePanel), "ReplaceOriginalBox");
  SaveToBox = Named(new QRadioButton("Save to:", SavePanel), "SaveToBox");
  SaveEdit = Named(new QLineEdit(SavePanel), "SaveEdit");
  SaveFolderButton = Named(new QToolButton(SavePanel), "SaveFolderButton");
  SaveFolderButton->setText("...");
  StartButton = Named(new QPushButton("Start!", SavePanel), "StartButton");
  StartButton->setDefault(true);
  auto* grid = new QGridLayout(SavePanel);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(ReplaceOriginalBox, 0, 0, 1, 3);
  grid->addWidget(SaveToBox, 1, 0);
  grid->addWidget(SaveEdit, 1, 1);
  grid->addWidget(SaveFolderButton, 1, 2);
  grid->addWidget(StartButton, 2, 0, 1, 3, Qt::AlignRight);
  // One connection serves both buttons: choosing "Save to:" unchecks this one, which fires its
  // signal too.
  connect(ReplaceOriginalBox, &QRadioButton::toggled, this, [this] { ReplaceOriginalBoxClick(); });
  connect(SaveEdit, &QLineEdit::textChanged, this,
          [](const QString& text) { TOptions::GetOptions()->SetSaveImagesFolder(text.toStdString()); });
  connect(SaveFolderButton, &QToolButton::clicked, this, [this] {
    const QString folder = ChooseFolder ? ChooseFolder(SaveEdit->text()) : QString();
    // A cancelled folder dialog returns an empty string, and the old folder stays. Otherwise
    // setText fires textChanged, which stores the folder in the options.
    if (!folder.isEmpty()) SaveEdit->setText(folder);
  });
  connect(StartButton, &QPushButton::clicked, this, [this] { StartButtonClick(); });
  return SavePanel;
}

// --- Handlers -------------------------------------------------------------------------------

void TSaveForm::ImageFormatBoxChange() {
  const int index = ImageFormatBox->currentIndex();
  JPEGFrame->setVisible(index == ifJpeg);
  GIFFrame->setVisible(index == ifGif);
  PNGFrame->setVisible(index == ifPNG);
  TiffFrame->setVisible(index == ifTIFF);
  if (index >= 0) TOptions::GetOptions()->SetSavingFormat(TSaveImageFormat(index));
}

void TSaveForm::ConvertBoxClick() {
  TOptions::GetOptions()->SetConvertImages(ConvertBox->isChecked());
  // The panel needs both conditions, because ticking Convert must not open the format choice while
  // originals are being replaced.
  EnablePanelControls(ConvertPanel, ConvertBox->isChecked() && !ReplaceOriginalBox->isChecked());
}

void TSaveForm::ResizeBoxClick() {
  EnablePanelControls(ResizePanel, ResizeBox->isChecked());
  // Enabling the panel enables both edits: the side not chosen goes off again.
  if (ResizeBox->isChecked()) {
    WidthEdit->setEnabled(WidthBox->isChecked());
    HeightEdit->setEnabled(!WidthBox->isChecked());
  }
  TOptions::GetOptions()->SetResize(ResizeBox->isChecked());
}

void TSaveForm::KRatioBoxClick() {
  WidthBox->setVisible(KRatioBox->isChecked());
  HeightBox->setVisible(KRatioBox->isChecked());
  TOptions::GetOptions()->SetResizeKeepRatio(KRatioBox->isChecked());
}

// Switching sides fires this handler and HeightBoxClick, one for each button. Both write both
// options and set both edits from their own button, so the order does not matter: after Height is
// picked, either one leaves width off and height on.
void TSaveForm::WidthBoxClick() {
  TOptions* options = TOptions::GetOptions();
  options->SetHaveResizeWidth(WidthBox->isChecked());
  options->SetHaveResizeHeight(!WidthBox->isChecked());
  WidthEdit->setEnabled(WidthBox->isChecked());
  HeightEdit->setEnabled(!WidthBox->isChecked());
}

void TSaveForm::HeightBoxClick() {
  TOptions* options = TOptions::GetOptions();
  options->SetHaveResizeHeight(HeightBox->isChecked());
  options->SetHaveResizeWidth(!HeightBox->isChecked());
  HeightEdit->setEnabled(HeightBox->isChecked());
  WidthEdit->setEnabled(!HeightBox->isChecked());
}

void TSaveForm::SizeTypeEditChange() {
  const int index = SizeTypeEdit->currentIndex();
  if (index < 0) return;
  TOptions::GetOptions()->SetResizeSizeMode(TResizeSizeType(index));
  const bool percent = index == rtPercent;
  SLabel1->setText(percent ? "%" : "px");
  SLabel2->setText(percent ? "%" : "px");
  // A pixel size makes no sense as a percentage: 800 px would turn into 800 %. Both edits
  // therefore go to 100, the original size, and their signals store that in the options as well.
  // Going back to pixels leaves the numbers as they are.
  if (percent) {
    WidthEdit->setValue(100);
    HeightEdit->setValue(100);
  }
}

void TSaveForm::ReplaceOriginalBoxClick() {
  const bool replace = ReplaceOriginalBox->isChecked();
  TOptions::GetOptions()->SetReplaceOriginalImages(replace);
  // Replacing writes every file over itself in its own format: no control may offer another
  // format or folder meanwhile. Every other place that enables them asks this box first.
  ConvertBox->setEnabled(!replace);
  EnablePanelControls(ConvertPanel, !replace);
  SaveEdit->setEnabled(!replace);
  SaveFolderButton->setEnabled(!replace);
}

// --- Showing --------------------------------------------------------------------------------

void TSaveForm::LoadFromOptions() {
  const TOptions* options = TOptions::GetOptions();
  // The sizes and sides are read first: the handlers below write them ("percent" puts both
  // sizes to 100).
  const bool width = options->HaveResizeWidth(), height = options->HaveResizeHeight();
  const Integer width_size = options->ResizeWidth(), height_size = options->ResizeHeight();
  ImageFormatBox->setCurrentIndex(int(options->SavingFormat()));
  // Setting a control to the value it already has fires no signal, so the handler is called
  // directly here and after other controls below. Otherwise a saved format equal to the current
  // entry would leave the frames as they were.
  ImageFormatBoxChange();
  ConvertBox->setChecked(options->ConvertImages());
  JPEGFrame->LoadFromOptions();
  GIFFrame->LoadFromOptions();
  PNGFrame->LoadFromOptions();
  TiffFrame->LoadFromOptions();
  KRatioBox->setChecked(options->ResizeKeepRatio());
  KRatioBoxClick();
  SizeTypeEdit->setCurrentIndex(int(options->ResizeSizeMode()));
  SizeTypeEditChange();
  // When both sides are saved as set, height wins: it is checked second, which unchecks the width
  // button, and its handler stores width as off.
  if (width) {
    WidthBox->setChecked(true);
    WidthBoxClick();
  }
  if (height) {
    HeightBox->setChecked(true);
    HeightBoxClick();
  }
  // Comes after SizeTypeEditChange, which may just have put both sizes to 100. A saved 50 per cent
  // is shown again here, and the edit's signal writes it back to the options.
  WidthEdit->setValue(width_size);
  HeightEdit->setValue(height_size);
  FilterEdit->setCurrentIndex(int(options->ResizeFilter()));
  SmallImagesBox->setChecked(options->ResizeNotSmallImages());
  ResizeBox->setChecked(options->Resize());
  // Runs after the side has been chosen, because it reads WidthBox to decide which edit to turn
  // off.
  ResizeBoxClick();
  const bool replace = options->ReplaceOriginalImages();
  SaveEdit->setText(QString::fromStdString(options->SaveImagesFolder()));
  ReplaceOriginalBox->setChecked(replace);
  // Qt ignores a request to uncheck the checked button of an exclusive pair. When the form last
  // stood at replacing and the options now say otherwise, the line above changes nothing, and it
  // is this one that unchecks the replace button.
  SaveToBox->setChecked(!replace);
  ReplaceOriginalBoxClick();
  // Has to follow ReplaceOriginalBoxClick, which sets this panel by the replace choice alone. With
  // Convert off and a save folder chosen, the panel ends up disabled.
  EnablePanelControls(ConvertPanel, options->ConvertImages() && !replace);
  TemplatesBox->setEnabled(WatermarkBox->isChecked());
}

void TSaveForm::FillTemplatesBox() {
  QStringList names = Sources.TemplateNames ? Sources.TemplateNames() : QStringList();
  // Entry 0 of the viewer's box is the empty template, which stamps nothing.
  if (!names.isEmpty()) names.removeFirst();
  if (names.isEmpty()) names = {kNoTemplate};
  // The old entries go first, since the box is filled again for each browser call. An empty
  // template followed by "Logo" leaves "Logo", while the empty template alone leaves "None", the
  // text StartButtonClick looks for.
  TemplatesBox->clear();
  TemplatesBox->addItems(names);
  TemplatesBox->setCurrentIndex(0);
}

// The browser's case: without effects the engine gets a template name instead of a watermark
// array. The form can be shown many times, so the panels that the viewer's call may have hidden
// are shown again.
bool TSaveForm::ShowSaveForm(const std::vector<std::string>& SaveList) {
  FilesList = SaveList;
  WatermarksArray.clear();
  HaveEffects = false;
  FilesPanel->show();
  WatermarkPanel->show();
  SelectedBox->setChecked(true);
  FillTemplatesBox();
  return Open(kBrowserHeight);
}

bool TSaveForm::ShowSaveForm(const std::vector<std::string>& SaveList, const TRenderOptions& ROptions,
                             bool ShowAllFiles, const TWatermarksArray& WArray) {
  FilesList = SaveList;
  HaveEffects = true;
  RenderOptions = ROptions;
  WatermarksArray = WArray;
  FilesPanel->setVisible(ShowAllFiles);
  // The viewer's own watermarks go with its files.
  WatermarkPanel->hide();
  // Resets a choice left from an earlier showing. With FilesPanel hidden, a checked "All photos"
  // button would replace the given list at the start without the user seeing it.
  SelectedBox->setChecked(true);
  return Open(kViewerHeight);
}

bool TSaveForm::Open(int Height) {
  // The given height is raised to what the layout needs: a height of 400 with a minimum hint of
  // 480 gives 480.
  resize(kFormWidth, std::max(Height, minimumSizeHint().height()));
  // Blocks until the dialog closes. True means that StartButtonClick has started a batch, not that
  // its files are saved.
  return exec() == QDialog::Accepted;
}

void TSaveForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, for example when a minimized window is
  // restored. Loading the options then would reset controls while the user is at work.
  if (event->spontaneous()) return;
  LoadFromOptions();
  // Half the form's size is taken from the parent window's centre: with the centre at 960, 540 and
  // a form of 420 by 600, rect().center() is 209, 299 and the form goes to 751, 241.
  if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
}

void TSaveForm::StartButtonClick() {
  std::string template_name;
  // The hidden panel counts as no watermark, since the box may still be ticked from an earlier
  // browser call.
  if (WatermarkBox->isChecked() && !WatermarkPanel->isHidden() && TemplatesBox->currentText() != kNoTemplate)
    template_name = TemplatesBox->currentText().toStdString();
  if (AllPhotosBox->isChecked() && Sources.GridFiles) FilesList = Sources.GridFiles();
  // Comes before the question about existing files, so a list refused here never leads to that
  // question.
  if (!TOptions::GetOptions()->ConvertImages() && !AllFilesEditable(FilesList)) {
    ShowMessage("You can\"t save images in this format. Please use convert options to proceed");
    return;
  }
  // Cancelled, the dialog stays open for another folder or name.
  TExistingOutputs existing = eoKeepBoth;
  // The false for ApplyAll must agree with what the engine plans with below: the viewer's call
  // passes false and the template call sets it. Otherwise the question could name other files than
  // the batch writes.
  if (!AskAboutExistingOutputs(FilesList, false, AskExistingFiles, existing)) return;
  TSaveEngine* engine = TSaveEngine::GetSave();
  if (HaveEffects) engine->SaveFiles(FilesList, RenderOptions, false, WatermarksArray, existing);
  else engine->SaveFiles(FilesList, template_name, existing);
  // Closes the dialog while the batch runs on in its threads; ShowSaveForm then returns true.
  accept();
}
