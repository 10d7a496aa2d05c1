// The viewer's editing side: the "Edit" sheet's sliders, rotation and one-shot effects, revert,
// the Apply and Export roads into the save engine and the save dialog, the question about
// pending changes, and the end of a save.
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/filenames.h"
#include "app/multiframe.h"
#include "app/mainform.h"
#include "app/numbertext.h"
#include "app/options.h"
#include "app/renderengine.h"
#include "app/singleframe.h"
#include "app/watermarkdefaults.h"
#include "batch/renderthread.h"
#include "batch/saveengine.h"
#include "batch/saveexisting.h"
#include "batch/saveform.h"
#include "batch/watermark_engine.h"
#include "batch/woptionsform.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/image_proc.h"
#include "ui/imagemview.h"
#include "ui/imageview.h"

namespace {

// The parent given here owns the button, as Qt children are deleted with their parent, so the raw
// pointers kept in the frame need no delete.
QToolButton* EditButton(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  return button;
}

// The boxes made for one parent exclude each other by themselves, as Qt radio buttons with a
// common parent do, so no button group is needed.
QRadioButton* FilterBox(QWidget* parent, const char* name, const QString& text) {
  auto* box = new QRadioButton(text, parent);
  box->setObjectName(name);
  return box;
}

// The one-shot effects the options hold, in the order they are applied.
std::vector<TRenderEffect> OneShotEffects(const TRenderOptions& o) {
  std::vector<TRenderEffect> effects;
  if (o.AutoEnhance) effects.push_back(reAutoEn);
  if (o.AutoWB) effects.push_back(reAutoWB);
  // The filter comes last and there is at most one, so auto white balance with sepia gives
  // reAutoWB, reSepia, and nothing chosen gives an empty list.
  if (o.ImageEffect == pxBW) effects.push_back(reBW);
  else if (o.ImageEffect == pxSepia) effects.push_back(reSepia);
  return effects;
}

}  // namespace

// --- Building -------------------------------------------------------------------------------

QSlider* TSingleFrame::AddSlider(QWidget* parent, const char* name, const QString& label, int min, int max,
                                 std::function<void(int)> store, std::function<QString()> hint) {
  auto* text = new QLabel(label, parent);
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(name);
  slider->setRange(min, max);
  slider->installEventFilter(this);
  parent->layout()->addWidget(text);
  parent->layout()->addWidget(slider);
  // Kept so that UpdateControlsFromOptions can refresh the tooltips; the handler below skips its
  // own refresh while that method moves the bars.
  slider_hints_.push_back({slider, hint});
  connect(slider, &QSlider::valueChanged, this, [this, slider, store, hint](int value) {
    // A bar moved by UpdateControlsFromOptions must not write back: a temperature of 6550 puts its
    // bar at 65, which would be stored as 6500 and would start a redraw as if the user had made a
    // change.
    if (!RenderEngine || RenderEngine->ChangingValues()) return;
    store(value);
    UpdateTimer();
    slider->setToolTip(hint());
  });
  return slider;
}

// Fills one edit panel with its filter group and hands the three boxes back through the
// references. The panel must already have a QVBoxLayout, because the cast below relies on it.
void TSingleFrame::BuildFilterBoxes(QWidget* panel, QRadioButton*& None, QRadioButton*& BW, QRadioButton*& Sepia,
                                    const char* prefix) {
  const std::string p(prefix);
  panel->layout()->addWidget(new QLabel("Filter", panel));
  None = FilterBox(panel, (p + "NoneBox").c_str(), "None");
  // Qt takes a single ampersand in a button's text as a shortcut mark, so two are written to show
  // one.
  BW = FilterBox(panel, (p + "BWBox").c_str(), "Black&&White");
  Sepia = FilterBox(panel, (p + "SBox").c_str(), "Sepia");
  auto* row = new QHBoxLayout;
  row->addWidget(None);
  row->addWidget(BW);
  row->addWidget(Sepia);
  static_cast<QVBoxLayout*>(panel->layout())->addLayout(row);
  // Ticked before the signals are connected; otherwise building the panel would already run
  // FilterNoneClick.
  None->setChecked(true);
  connect(None, &QRadioButton::toggled, this, [this](bool on) {
    if (on) FilterNoneClick();
  });
  connect(BW, &QRadioButton::toggled, this, [this](bool on) {
    if (on) FilterEffectClick(pxBW);
  });
  connect(Sepia, &QRadioButton::toggled, this, [this](bool on) {
    if (on) FilterEffectClick(pxSepia);
  });
}

// Builds both edit panels, one for a single photo and one for a selection, above the sliders they
// share. The returned sheet has no parent yet, so the caller has to place it in one.
QWidget* TSingleFrame::BuildEditSheet() {
  auto* sheet = new QWidget;
  auto* layout = new QVBoxLayout(sheet);
  SingleEditPanel = new QWidget(sheet);
  SingleEditPanel->setObjectName("SingleEditPanel");
  auto* single = new QVBoxLayout(SingleEditPanel);
  single->setContentsMargins(0, 0, 0, 0);
  RLeftButton = EditButton(SingleEditPanel, "RLeftButton", "Rotate left");
  RRightButton = EditButton(SingleEditPanel, "RRightButton", "Rotate Right");
  AEButton = EditButton(SingleEditPanel, "AEButton", " Auto Enhance  ");
  AWBButton = EditButton(SingleEditPanel, "AWBButton", " Auto w/balance");
  auto* turns = new QHBoxLayout;
  turns->addWidget(RLeftButton);
  turns->addWidget(RRightButton);
  auto* autos = new QHBoxLayout;
  autos->addWidget(AEButton);
  autos->addWidget(AWBButton);
  single->addLayout(turns);
  single->addLayout(autos);
  BuildFilterBoxes(SingleEditPanel, SNoneBox, SBWBox, SSBox, "S");
  // True marks a turn made by the user here, which enables Apply and Revert; a call with false
  // leaves those two as they are.
  connect(RLeftButton, &QToolButton::clicked, this, [this] { RotateLeft(true); });
  connect(RRightButton, &QToolButton::clicked, this, [this] { RotateRight(true); });

  MultiEditPanel = new QWidget(sheet);
  MultiEditPanel->setObjectName("MultiEditPanel");
  auto* multi = new QVBoxLayout(MultiEditPanel);
  multi->setContentsMargins(0, 0, 0, 0);
  BuildFilterBoxes(MultiEditPanel, MNoneBox, MBWBox, MSBox, "M");
  MAEButton = EditButton(MultiEditPanel, "MAEButton", " Auto Enhance  ");
  MWBButton = EditButton(MultiEditPanel, "MWBButton", " Auto w/balance");
  auto* mautos = new QHBoxLayout;
  mautos->addWidget(MAEButton);
  mautos->addWidget(MWBButton);
  multi->addLayout(mautos);
  MultiEditPanel->hide();
  // The buttons of both panels lead to the same methods, which therefore disable both buttons of a
  // pair.
  for (QToolButton* button : {AEButton, MAEButton})
    connect(button, &QToolButton::clicked, this, [this] { AutoEnhanceClick(); });
  for (QToolButton* button : {AWBButton, MWBButton})
    connect(button, &QToolButton::clicked, this, [this] { AutoWBClick(); });

  EPanel3 = new QWidget(sheet);
  EPanel3->setObjectName("EPanel3");
  // The layout installs itself on EPanel3 and must exist before the first AddSlider call, which
  // appends to it.
  new QVBoxLayout(EPanel3);
  EPanel3->layout()->setSpacing(1);
  // Looks the engine up at each call instead of holding a reference to its options, so the sliders
  // can be built before there is an engine. The reference it returns may only be asked for once
  // RenderEngine is set.
  const auto options = [this]() -> TRenderOptions& { return RenderEngine->RenderOptions; };
  const QLocale locale = QLocale::system();
  // The bar holds hundredths because a QSlider has whole steps only: 30 to 200 stands for a gamma
  // of 0.3 to 2.
  GammaBar = AddSlider(
      EPanel3, "GammaBar", "Gamma", 30, 200, [options](int v) { options().Gamma = v / 100.0; },
      [options, locale]() { return locale.toString(options().Gamma, 'g', QLocale::FloatingPointShortest); });
  // Serves the options whose value equals the bar position. It captures by reference and is used
  // only while the sheet is built; the functions it hands to AddSlider outlive it and so copy the
  // options function and the member pointer.
  const auto intSlider = [&](const char* name, const QString& label, int min, int max, Integer TRenderOptions::*field) {
    return AddSlider(
        EPanel3, name, label, min, max, [options, field](int v) { options().*field = v; },
        [options, field]() { return QString::number(options().*field); });
  };
  BrightnessBar = intSlider("BrightnessBar", "Brightness", -83, 150, &TRenderOptions::Brightness);
  ContrastBar = intSlider("ContrastBar", "Contrast", -60, 60, &TRenderOptions::Contrast);
  LuminanceBar = intSlider("LuminanceBar", "Luminance", -25, 25, &TRenderOptions::Luminance);
  // One step is 100 units, so positions 10 to 200 store 1000 to 20000.
  TemperatureBar = AddSlider(
      EPanel3, "TemperatureBar", "Temperature", 10, 200, [options](int v) { options().Temperature = v * 100; },
      [options]() { return QString::number(options().Temperature); });
  TintBar = intSlider("TintBar", "Tint", -180, 180, &TRenderOptions::Tint);
  EPanel3->layout()->addWidget(new QLabel("Colorize", EPanel3));
  RBar = intSlider("RBar", "Red", -255, 255, &TRenderOptions::RChannel);
  GBar = intSlider("GBar", "Green", -255, 255, &TRenderOptions::GChannel);
  BBar = intSlider("BBar", "Blue", -255, 255, &TRenderOptions::BChannel);
  SaturationBar = intSlider("SaturationBar", "Saturation", -100, 100, &TRenderOptions::Saturation);
  SharpnessBar = intSlider("SharpnessBar", "Sharpness", 0, 10, &TRenderOptions::Sharpness);
  ApplyButton = EditButton(EPanel3, "ApplyButton", "Apply");
  RevertButton = EditButton(EPanel3, "RevertButton", "Revert");
  ApplyButton->setEnabled(false);
  RevertButton->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ApplyButton);
  buttons->addWidget(RevertButton);
  static_cast<QVBoxLayout*>(EPanel3->layout())->addLayout(buttons);
  connect(ApplyButton, &QToolButton::clicked, this, [this] { ApplyButtonClick(); });
  connect(RevertButton, &QToolButton::clicked, this, [this] { RevertChanges(true); });
  layout->addWidget(SingleEditPanel);
  layout->addWidget(MultiEditPanel);
  layout->addWidget(EPanel3);
  layout->addStretch(1);
  return sheet;
}

// --- Adjustments ----------------------------------------------------------------------------

void TSingleFrame::UpdateTimer() {
  // The first change of a series starts the wait; later ones do not postpone the redraw.
  if (!InterfaceTimer->IsActive()) InterfaceTimer->Start();
}

// The sliders only store their values; the redraw here puts them on screen, so a quick drag does
// not cost a redraw for each step.
void TSingleFrame::InterfaceTimerTick() {
  ShowImageEditButtons(true);
  SingleView->Update();
}

void TSingleFrame::ShowImageEditButtons(bool State) {
  ApplyButton->setEnabled(State);
  RevertButton->setEnabled(State);
}

// Copies the options into the controls, the reverse of what the slider handlers do. It is needed
// after any change to RenderOptions that did not come from the controls themselves, such as the
// reset in RevertChanges.
void TSingleFrame::UpdateControlsFromOptions() {
  if (!RenderEngine) return;
  // While this is set, the slider and filter handlers return at once. Without it, ticking "None"
  // below would load the picture again and ticking another filter would start an effect thread.
  RenderEngine->SetChangingValues(true);
  const TRenderOptions& o = RenderEngine->RenderOptions;
  // Rounded because the product can fall just short: 1.15 * 100 gives 114.999... in a double,
  // which a plain cast would turn into 114.
  GammaBar->setValue(int(Round(o.Gamma * 100)));
  BrightnessBar->setValue(o.Brightness);
  ContrastBar->setValue(o.Contrast);
  LuminanceBar->setValue(o.Luminance);
  SaturationBar->setValue(o.Saturation);
  TemperatureBar->setValue(o.Temperature / 100);
  TintBar->setValue(o.Tint);
  RBar->setValue(o.RChannel);
  GBar->setValue(o.GChannel);
  BBar->setValue(o.BChannel);
  SharpnessBar->setValue(o.Sharpness);
  for (auto& [slider, hint] : slider_hints_) slider->setToolTip(hint());
  if (Single) {
    // An auto effect already chosen cannot be started a second time; its button comes back when
    // the option is cleared.
    AEButton->setEnabled(!o.AutoEnhance);
    AWBButton->setEnabled(!o.AutoWB);
  } else {
    MAEButton->setEnabled(!o.AutoEnhance);
    MWBButton->setEnabled(!o.AutoWB);
  }
  // One box of each group is ticked; the group's others clear themselves.
  const auto tick = [&](QRadioButton* none, QRadioButton* bw, QRadioButton* sepia) {
    (o.ImageEffect == pxBW ? bw : o.ImageEffect == pxSepia ? sepia : none)->setChecked(true);
  };
  tick(SNoneBox, SBWBox, SSBox);
  tick(MNoneBox, MBWBox, MSBox);
  // Released only after the filter boxes are ticked, since their toggled signals arrive during
  // setChecked.
  RenderEngine->SetChangingValues(false);
}

// The options are reset before the load, because EditsAfterLoad reads them when the picture
// arrives and would otherwise redo the old effects. Without Reload the picture on screen keeps its
// turn and effects, which suits a caller that is about to leave it.
void TSingleFrame::RevertChanges(bool Reload) {
  RenderEngine->SetDefaults();
  UpdateControlsFromOptions();
  if (Reload) LoadImageFile(ViewFileName());
}

void TSingleFrame::RotateLeft(bool FromButton) {
  TRenderOptions& o = RenderEngine->RenderOptions;
  // The angle stays one of 0, 90, 180 and 270, counted in the direction of a left turn: three left
  // turns give 270 and the fourth gives 0. It must match the turns made on the bitmap, because
  // EditsAfterLoad hands it straight to Rotate.
  o.RotationAngle = o.RotationAngle == 270 ? 0 : o.RotationAngle + 90;
  TPxImageProc(&SingleView->PxBitmap()).Rotate(90, false, pxrFast, TColor(-1));
  SingleView->Update();
  // A quarter turn swaps width and height, so a fitted zoom has to be worked out again.
  RefitWhenFitChosen();
  if (FromButton) ShowImageEditButtons(true);
}

void TSingleFrame::RotateRight(bool FromButton) {
  TRenderOptions& o = RenderEngine->RenderOptions;
  // A right turn takes 90 off and wraps below zero: 0 becomes 270 and 90 becomes 0. The bitmap is
  // turned by 270 in the same direction, which is the same quarter turn to the right.
  o.RotationAngle = o.RotationAngle - 90 < 0 ? 270 : o.RotationAngle - 90;
  TPxImageProc(&SingleView->PxBitmap()).Rotate(270, false, pxrFast, TColor(-1));
  SingleView->Update();
  RefitWhenFitChosen();
  if (FromButton) ShowImageEditButtons(true);
}

// --- One-shot effects -----------------------------------------------------------------------

void TSingleFrame::StartEffects(const std::string& Caption, const std::vector<TRenderEffect>& Effects) {
  // Comes before the thread starts: this form locks the controls, and the thread then works on the
  // view's own bitmap. There is no cancel button, and callers get control back before the effect
  // is done.
  ShowProgressPanel(Caption, ptRenderPercent, false);
  const TFileOperationReport report = [this](bool done) { UpdateProgress(done); };
  TPxBitmap* picture = &SingleView->PxBitmap();
  effect_thread_ = Workers.Start(Effects.size() == 1
                                     ? std::make_unique<TRenderThread>(picture, Effects.front(), &Progress, report)
                                     : std::make_unique<TRenderThread>(picture, Effects, &Progress, report));
}

void TSingleFrame::AutoEnhanceClick() {
  // The option records the effect for the save and for a later reload; the thread started below
  // changes only the picture on screen.
  RenderEngine->RenderOptions.AutoEnhance = true;
  AEButton->setEnabled(false);
  MAEButton->setEnabled(false);
  StartEffects("Auto Enhancing image", {reAutoEn});
  ShowImageEditButtons(true);
}

void TSingleFrame::AutoWBClick() {
  RenderEngine->RenderOptions.AutoWB = true;
  AWBButton->setEnabled(false);
  MWBButton->setEnabled(false);
  StartEffects("Auto White balance", {reAutoWB});
  ShowImageEditButtons(true);
}

void TSingleFrame::FilterEffectClick(TImageEffect Effect) {
  // Also reached when UpdateControlsFromOptions ticks a box, which must not start an effect.
  if (!RenderEngine || RenderEngine->ChangingValues()) return;
  RenderEngine->RenderOptions.ImageEffect = Effect;
  SingleView->SetLayersCurrent(0);
  if (Effect == pxBW) StartEffects("Applying B&W ", {reBW});
  else StartEffects("Applying Sepia ", {reSepia});
  ShowImageEditButtons(true);
}

void TSingleFrame::FilterNoneClick() {
  if (!RenderEngine || RenderEngine->ChangingValues()) return;
  RenderEngine->RenderOptions.ImageEffect = pxNone;
  // The fresh picture drops every one-shot effect and the turn: those still chosen are done
  // again when it has loaded, so that what is shown is what Apply saves.
  reapply_after_load_ = true;
  // The option and the flag are set before this call, as EditsAfterLoad depends on both. With a
  // left turn and auto white balance chosen, the new picture is turned by 90 and then balanced
  // again.
  LoadImageFile(ViewFileName());
  ShowImageEditButtons(true);
}

// With no effect chosen, neither the progress panel nor a thread is started, so the controls are
// not locked for nothing.
void TSingleFrame::ApplySelectionEffects() {
  const std::vector<TRenderEffect> effects = OneShotEffects(RenderEngine->RenderOptions);
  if (!effects.empty()) StartEffects("Applying effects to image", effects);
}

void TSingleFrame::EditsAfterLoad(bool Failed) {
  // Taken and cleared before the failure check, so that a failed load does not pass the request on
  // to the next file.
  const bool reapply = reapply_after_load_;
  reapply_after_load_ = false;
  if (Failed || !RenderEngine) return;
  if (reapply) {
    const Integer angle = RenderEngine->RenderOptions.RotationAngle;
    if (angle != 0) {
      // The whole turn is made in one step, 180 after two left turns, and ends before the effect
      // thread starts on the same bitmap.
      TPxImageProc(&SingleView->PxBitmap()).Rotate(angle, false, pxrFast, TColor(-1));
      SingleView->Update();
      RefitWhenFitChosen();
    }
  }
  // The effects chosen for a selection belong to each of its photos, so they are redone after
  // every successful load; a single photo gets them again only after "None".
  if (!Single || reapply) ApplySelectionEffects();
}

// --- Apply and Export -----------------------------------------------------------------------

TWatermarksArray TSingleFrame::TemplateWatermarks() const {
  // No template counts as no watermarks, which lets ApplyChanges write a single photo over itself.
  if (!WatermarkEngine || !WatermarkEngine->CurrentTemplate) return {};
  return WatermarkEngine->CurrentTemplate->WatermarksArray();
}

bool TSingleFrame::OpenSaveDialog(bool ShowAllFiles) {
  if (!SaveForm) return false;
  // Set before the dialog: the batch it starts may end before the dialog has returned.
  NeedRevertBack = true;
  if (SaveForm->ShowSaveForm(Selection, RenderEngine->RenderOptions, ShowAllFiles, TemplateWatermarks())) return true;
  // No batch was started, so the flag must not stay: the end of a later direct save would
  // otherwise clear the strip and leave for the browser.
  NeedRevertBack = false;
  return false;
}

bool TSingleFrame::ApplyChanges() {
  const TWatermarksArray watermarks = TemplateWatermarks();
  TSaveEngine* engine = TSaveEngine::GetSave();
  // Files are written over themselves only in a format they can be written back in, and a
  // single photo only without watermarks, which would stay in it for good; everything else
  // goes through the dialog.
  if (Single) {
    const std::string file = ViewFileName();
    if (IsEditableFile(file) && watermarks.empty()) {
      // True here and false in the selection's call below is the difference between writing over
      // the file and writing into the save folder.
      engine->SaveFile(file, RenderEngine->RenderOptions, true, watermarks);
      return true;
    }
  } else if (AllFilesEditable(Selection)) {
    // Written into the save folder: what is already there is asked about first, and a
    // cancel leaves the changes pending, as closing the dialog does.
    TExistingOutputs existing = eoKeepBoth;
    if (!AskAboutExistingOutputs(Selection, false, AskExistingFiles, existing)) return false;
    // Watermarks are allowed here, unlike for a single photo, because the originals are not
    // written over.
    engine->SaveFiles(Selection, RenderEngine->RenderOptions, false, watermarks, existing);
    return true;
  }
  // Reached by a single photo that is not editable or has watermarks, and by a selection with at
  // least one file that is not editable.
  return OpenSaveDialog(Single);
}

void TSingleFrame::ApplyButtonClick() { ApplyChanges(); }

// Unlike Apply, this goes to the dialog whatever the format and the watermarks.
void TSingleFrame::ExportButtonClick() {
  if (WOptionsForm && WOptionsForm->isVisible()) WOptionsForm->close();
  OpenSaveDialog(Single);
}

bool TSingleFrame::CheckChanges() {
  // Compares values rather than remembering that something was touched, so a slider moved away and
  // back again raises no question.
  if (!RenderEngine || SameRenderOptions(RenderEngine->RenderOptions, RenderEngine->DefaultRender)) return true;
  if (!AskYesNo("Do you want to apply changes to image(s)?")) {
    // No reload, since the caller goes on to leave this picture; only the options and controls are
    // reset.
    RevertChanges(false);
    return true;
  }
  // Yes saves as Apply does; the caller stops here and the save's end goes on from there.
  ApplyChanges();
  // Also returned when the save was called off, so the caller stays and the changes remain
  // pending.
  return false;
}

void TSingleFrame::UpdateSaveProgress() {
  ProgressBar->setValue(std::clamp<int>(Progress, 0, 100));
  // The batch's end comes as 100 also after a cancel: until then its threads still write.
  if (Progress < 100) return;
  // Cleared before the reload and the return to the browser below, so that IsBusy already answers
  // false during them.
  Progress = 0;
  ProgType = ptNone;
  ProgressPanel->hide();
  // The adjustments are now in the written file. Kept in the options they would be applied twice:
  // a brightness of 20 saved over the photo would be shown with another 20 on top.
  RevertChanges(true);
  SetLockedInterface(false);
  // Placed before the branch, so failures are reported both after a direct save and after one
  // through the dialog.
  ReportSaveFailures();
  // Set by OpenSaveDialog only, so this is the end of a save through the dialog: the strip is
  // emptied and the browser shows where the files went.
  if (NeedRevertBack) {
    ImagesMView->Clear();
    NeedRevertBack = false;
    BackToBrowser();
    ShowSaveFolder();
    return;
  }
  // A direct save stays in the viewer, and the strip's thumbnails are updated because their files
  // may have changed; with an empty strip nothing happens.
  for (int i = 0; i < ImagesMView->ImageCount(); ++i) ImagesMView->UpdateImage(i);
}

void TSingleFrame::ShowSaveFolder() {
  if (MainForm) MainForm->MultiFrame->ShowSaveOutputs();
}

void TSingleFrame::ReportSaveFailures() {
  // The report is taken even when no ShowError is set; an empty one means there is nothing to
  // show.
  const std::string report = TSaveEngine::GetSave()->TakeFailuresReport();
  if (!report.empty() && ShowError) ShowError(QString::fromStdString(report));
}
