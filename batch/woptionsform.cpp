/*
 * Builds every control of the window once, for all three watermark types, then works by hiding and
 * showing panels. SetOptions takes the record of one watermark, sets FormType, lets ShowLayout
 * swap the panels when the type differs from the last one, and copies the values into the
 * controls. FitHeight sums the size hints of the panels that belong to FormType, so FormType has
 * to be set before either layout method runs. ShowFor ties the window to a view through an event
 * filter that closes it when the program hides that view. Nothing here writes back to a watermark.
 */
#include "batch/woptionsform.h"

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "batch/watermark_limits.h"
#include "imageio/io/image_io.h"
#include "ui/colorbutton.h"
#include "ui/imageview.h"
#include "platform/widgets/captionpanel.h"

// The destructor sets this back to null when it still names the window being destroyed, so test it
// before use.
TWOptionsForm* WOptionsForm = nullptr;

namespace {

// The window's height beyond its panels: the margins above and below them.
constexpr int kFrameHeight = 28;

// Qt clamps a later setValue to this range, so SetOptions can hand over a stored number unchecked:
// one above Max shows as Max.
QSlider* Bar(QWidget* parent, const char* name, TWatermarkRange range) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setObjectName(name);
  bar->setRange(range.Min, range.Max);
  return bar;
}

// The range bounds typed input as well as setValue, and the limits come from the same table as the
// sliders'.
QSpinBox* Spin(QWidget* parent, const char* name, TWatermarkRange range) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(range.Min, range.Max);
  spin->setSingleStep(1);
  return spin;
}

// The row number is the blending operation's ordinal, which lets SetOptions pass the stored value
// straight to setCurrentIndex. Sorting or filtering the rows would break that.
QComboBox* BlendBox(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->addItems(BlendingNames());
  return box;
}

QToolButton* ToolButton(QWidget* parent, const char* name, const QString& text, bool checkable) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  button->setCheckable(checkable);
  return button;
}

TColorButton* ColorBox(QWidget* parent, const char* name) {
  auto* box = new TColorButton(parent);
  box->setObjectName(name);
  return box;
}

template <typename W>
void Name(W* widget, const char* name) {
  widget->setObjectName(name);
}

}  // namespace

const QStringList& BlendingNames() {
  // Position is meaning here: "Normal" is 0, "Mul" is 4, "Screen" is 11. A name inserted in the
  // middle would shift the label of every operation after it. The list is built on the first call
  // and shared by all the boxes.
  static const QStringList names = {
      "Normal", "Add(Additive)", "Sub(Difference)", "Div", "Mul", "OR", "AND", "XOR", "MAX(Lighten)",
      "MIN(Darken)", "Average", "Screen", "Negation", "Exclusion", "Overlay", "HardLight", "SoftLight", "XFader",
      "ColorEdge", "ColorBurn", "Inverse Color Dodge", "Inverse Color Burn", "SoftDodge", "SoftBurn", "Reflect",
      "Glow", "Freeze", "Eat", "Subtractive", "Interpolation", "Stamp", "Red", "Green", "Blue", "Hue",
      "Saturation", "Color", "Luminosity", "Stereo B&W", "Stereo Color", "Stereo Color Dubois", "Stereo Even",
      "Stereo Odd", "Luminosity Advanced"};
  return names;
}

TWOptionsForm::TWOptionsForm(QWidget* parent) : QDialog(parent) {
  setObjectName("WOptionsForm");
  setWindowTitle("Watermark options");
  setModal(false);
  // Set before the window is first shown, because changing window flags on a visible widget hides
  // it.
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setMinimumWidth(320);
  layout_ = new QVBoxLayout(this);
  // Half the frame height above and half below, 14 + 14 = 28, is what FitHeight adds once to the
  // panels' heights.
  layout_->setContentsMargins(6, kFrameHeight / 2, 6, kFrameHeight / 2);
  layout_->setSpacing(0);
  // The height is set by FitHeight alone. With the default constraint the layout would also impose
  // its own minimum size on the window.
  layout_->setSizeConstraint(QLayout::SetNoConstraint);

  // Text
  TextPanel = new QWidget(this);
  Name(TextPanel, "TextPanel");
  auto* text = new QGridLayout(TextPanel);
  WTextEdit = new QLineEdit("Sample watermark", TextPanel);
  Name(WTextEdit, "WTextEdit");
  WSymbolMenu = ToolButton(TextPanel, "WSymbolMenu", "© ® ™", false);
  SymbolsPopupMenu = new QMenu(WSymbolMenu);
  Name(SymbolsPopupMenu, "SymbolsPopupMenu");
  // Two of the symbols go in front of the text and the trademark sign goes behind it, which the
  // second argument selects.
  connect(SymbolsPopupMenu->addAction("©"), &QAction::triggered, this, [this] { InsertSymbol("©", true); });
  connect(SymbolsPopupMenu->addAction("®"), &QAction::triggered, this, [this] { InsertSymbol("®", true); });
  connect(SymbolsPopupMenu->addAction("™"), &QAction::triggered, this, [this] { InsertSymbol("™", false); });
  WSymbolMenu->setMenu(SymbolsPopupMenu);
  // The button has no action of its own, so a plain click opens the menu at once.
  WSymbolMenu->setPopupMode(QToolButton::InstantPopup);
  WFontBox = new QFontComboBox(TextPanel);
  Name(WFontBox, "WFontBox");
  WFSizeBox = new QComboBox(TextPanel);
  Name(WFSizeBox, "WFSizeBox");
  // Editable so that a size missing from the list, such as 11, can be typed and can also be shown
  // by SetOptions.
  WFSizeBox->setEditable(true);
  WFSizeBox->addItems({"8", "9", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"});
  WBoldButton = ToolButton(TextPanel, "WBoldButton", "B", true);
  WItalicButton = ToolButton(TextPanel, "WItalicButton", "I", true);
  WUnderlinedButton = ToolButton(TextPanel, "WUnderlinedButton", "U", true);
  WStrikedButton = ToolButton(TextPanel, "WStrikedButton", "S", true);
  WColorBox = ColorBox(TextPanel, "WColorBox");
  text->addWidget(WTextEdit, 0, 0, 1, 6);
  text->addWidget(WSymbolMenu, 0, 6);
  text->addWidget(WFontBox, 1, 0, 1, 4);
  text->addWidget(WFSizeBox, 1, 4, 1, 3);
  text->addWidget(WBoldButton, 2, 0);
  text->addWidget(WItalicButton, 2, 1);
  text->addWidget(WUnderlinedButton, 2, 2);
  text->addWidget(WStrikedButton, 2, 3);
  text->addWidget(WColorBox, 2, 4, 1, 3);

  TextEffectsPanel = new TCaptionPanel("Text effects", this);
  Name(TextEffectsPanel, "TextEffectsPanel");
  // The controls are created with the caption panel as parent, but adding them to this layout
  // moves them into its content widget, so they follow that widget's visibility.
  auto* effects = new QFormLayout(TextEffectsPanel->Content());
  WOpasityBar = Bar(TextEffectsPanel, "WOpasityBar", kWatermarkLimits.Opacity);
  WBlurBar = Bar(TextEffectsPanel, "WBlurBar", kWatermarkLimits.Blur);
  WBlendBox = BlendBox(TextEffectsPanel, "WBlendBox");
  effects->addRow("Opacity", WOpasityBar);
  effects->addRow("Blur", WBlurBar);
  effects->addRow("Blending mode", WBlendBox);

  ShadowPanel = new TCaptionPanel("Shadow", this);
  Name(ShadowPanel, "ShadowPanel");
  // The shadow's switch sits on the panel's caption, so it stays at hand while rolled up.
  WSPanel = new QWidget(ShadowPanel->CaptionBar());
  Name(WSPanel, "WSPanel");
  auto* switch_layout = new QHBoxLayout(WSPanel);
  switch_layout->setContentsMargins(0, 0, 0, 0);
  WSEnableBox = ToolButton(WSPanel, "WSEnableBox", "On", true);
  switch_layout->addWidget(WSEnableBox);
  // Relies on the caption bar having a layout already; the switch is appended to whatever it
  // holds.
  ShadowPanel->CaptionBar()->layout()->addWidget(WSPanel);
  auto* shadow = new QFormLayout(ShadowPanel->Content());
  WSOffXBox = Spin(ShadowPanel, "WSOffXBox", kWatermarkLimits.ShadowOffset);
  WSOffYBox = Spin(ShadowPanel, "WSOffYBox", kWatermarkLimits.ShadowOffset);
  WSColorBox = ColorBox(ShadowPanel, "WSColorBox");
  WSBlendingBox = BlendBox(ShadowPanel, "WSBlendingBox");
  WSOpasityBar = Bar(ShadowPanel, "WSOpasityBar", kWatermarkLimits.Opacity);
  WSBlurBar = Bar(ShadowPanel, "WSBlurBar", kWatermarkLimits.Blur);
  shadow->addRow("Offset X", WSOffXBox);
  shadow->addRow("Offset Y", WSOffYBox);
  shadow->addRow("Color", WSColorBox);
  shadow->addRow("Blending mode", WSBlendingBox);
  shadow->addRow("Opacity", WSOpasityBar);
  shadow->addRow("Blur", WSBlurBar);

  // Logo
  LogoPanel = new QWidget(this);
  Name(LogoPanel, "LogoPanel");
  auto* logo = new QFormLayout(LogoPanel);
  LLoadButton = ToolButton(LogoPanel, "LLoadButton", "Load file", false);
  LOpasityBar = Bar(LogoPanel, "LOpasityBar", kWatermarkLimits.Opacity);
  LBlendingBox = BlendBox(LogoPanel, "LBlendingBox");
  LScaleBox = Spin(LogoPanel, "LScaleBox", kWatermarkLimits.LogoScale);
  LView = new TPxImageView(LogoPanel);
  Name(LView, "LView");
  LView->SetBackground(0);
  // A fixed height keeps the logo panel's size hint the same for any picture, so loading a large
  // logo does not call for another FitHeight.
  LView->setFixedHeight(120);
  logo->addRow(LLoadButton);
  logo->addRow("Opacity", LOpasityBar);
  logo->addRow("Blending mode", LBlendingBox);
  logo->addRow("Scale (%)", LScaleBox);
  logo->addRow(LView);
  // Only the default: it can be replaced after construction, and it captures this, so a copy must
  // not outlive the window.
  LogoDialog = [this] {
    return QFileDialog::getOpenFileName(this, "Open picture watermark", QString(),
                                        "All (*.bmp *.gif *.png *.jpg *.jpeg)");
  };

  // Position, for text and logo
  PositionPanel = new TCaptionPanel("Position", this);
  Name(PositionPanel, "PositionPanel");
  auto* position = new QGridLayout(PositionPanel->Content());
  // The five boxes end up under one parent widget, which is what makes Qt treat them as one
  // exclusive group. Moving one into a container of its own would let two zones be checked
  // together.
  PosTopLeftBox = new QRadioButton("TopLeft", PositionPanel);
  Name(PosTopLeftBox, "PosTopLeftBox");
  PosRightTopBox = new QRadioButton("RightTop", PositionPanel);
  Name(PosRightTopBox, "PosRightTopBox");
  PosBottomleftBox = new QRadioButton("BottomLeft", PositionPanel);
  Name(PosBottomleftBox, "PosBottomleftBox");
  PosBottomRightBox = new QRadioButton("BottomRight", PositionPanel);
  Name(PosBottomRightBox, "PosBottomRightBox");
  PosCenterBox = new QRadioButton("Center", PositionPanel);
  Name(PosCenterBox, "PosCenterBox");
  OffXLabel = new QLabel("Offset X", PositionPanel);
  Name(OffXLabel, "OffXLabel");
  OffYLabel = new QLabel("Offset Y", PositionPanel);
  Name(OffYLabel, "OffYLabel");
  PosOffXBox = Spin(PositionPanel, "PosOffXBox", kWatermarkLimits.Offset);
  PosOffYBox = Spin(PositionPanel, "PosOffYBox", kWatermarkLimits.Offset);
  // The grid mirrors the photo: corners in the outer cells, the centre box across both columns
  // between them.
  position->addWidget(PosTopLeftBox, 0, 0);
  position->addWidget(PosRightTopBox, 0, 1);
  position->addWidget(PosCenterBox, 1, 0, 1, 2, Qt::AlignHCenter);
  position->addWidget(PosBottomleftBox, 2, 0);
  position->addWidget(PosBottomRightBox, 2, 1);
  position->addWidget(OffXLabel, 3, 0);
  position->addWidget(PosOffXBox, 3, 1);
  position->addWidget(OffYLabel, 4, 0);
  position->addWidget(PosOffYBox, 4, 1);

  // Lines
  LinesPanel = new QWidget(this);
  Name(LinesPanel, "LinesPanel");
  auto* lines = new QFormLayout(LinesPanel);
  LiColorBox = ColorBox(LinesPanel, "LiColorBox");
  LiOpasityBar = Bar(LinesPanel, "LiOpasityBar", kWatermarkLimits.Opacity);
  LiThicknessBox = Spin(LinesPanel, "LiThicknessBox", kWatermarkLimits.LinesThickness);
  LiECXBox = Spin(LinesPanel, "LiECXBox", kWatermarkLimits.LinesEmptyCentre);
  LiECYBox = Spin(LinesPanel, "LiECYBox", kWatermarkLimits.LinesEmptyCentre);
  LiBlendBox = BlendBox(LinesPanel, "LiBlendBox");
  LiAngleBox = Spin(LinesPanel, "LiAngleBox", kWatermarkLimits.LinesAngle);
  auto* centre = new QHBoxLayout;
  centre->addWidget(new QLabel("X", LinesPanel));
  centre->addWidget(LiECXBox);
  centre->addWidget(new QLabel("Y", LinesPanel));
  centre->addWidget(LiECYBox);
  lines->addRow("Color", LiColorBox);
  lines->addRow("Opacity", LiOpasityBar);
  lines->addRow("Thickness", LiThicknessBox);
  lines->addRow("Empty center:", centre);
  lines->addRow("Blending mode", LiBlendBox);
  lines->addRow("Clerance", LiAngleBox);

  // One column serves all the types because hidden panels take no room in it. The order of this
  // list is the order on screen from top to bottom.
  for (QWidget* panel : {static_cast<QWidget*>(TextPanel), static_cast<QWidget*>(TextEffectsPanel),
                         static_cast<QWidget*>(ShadowPanel), LogoPanel, static_cast<QWidget*>(PositionPanel),
                         LinesPanel})
    layout_->addWidget(panel);
  // Takes up any spare height, so the panels stay packed at the top.
  layout_->addStretch(1);
  // Rolling a panel up or down changes its size hint, so the window is fitted again, except while
  // SetOptions is filling it.
  for (TCaptionPanel* panel : {TextEffectsPanel, ShadowPanel, PositionPanel})
    connect(panel, &TCaptionPanel::RollChanged, this, [this] {
      if (NeedResize) FitHeight();
    });
  // Comes last because it touches panels from every layout.
  FormCreate();
}

TWOptionsForm::~TWOptionsForm() {
  // The check matters when the global names another instance, which must keep its pointer when
  // this one goes.
  if (WOptionsForm == this) WOptionsForm = nullptr;
}

// SetOptions changes panels only when the type changes, so the visible panels have to agree with
// FormType from the start. Otherwise a first text watermark would be shown in a wrong layout.
void TWOptionsForm::FormCreate() {
  NeedResize = true;
  FormType = wtText;
  LogoPanel->hide();
  LinesPanel->hide();
  for (QWidget* panel : {static_cast<QWidget*>(PositionPanel), static_cast<QWidget*>(ShadowPanel),
                         static_cast<QWidget*>(TextEffectsPanel), TextPanel})
    panel->show();
  setWindowTitle("Text watermark");
  FitHeight();
}

// The panels summed for a type must be the ones ShowLayout makes visible for it. A lines panel
// with a hint of 200 gives a window 228 high. The height is fixed, so the user can change only the
// width.
void TWOptionsForm::FitHeight() {
  const auto h = [](QWidget* w) { return w->sizeHint().height(); };
  int height = kFrameHeight;
  switch (FormType) {
    case wtText: height += h(TextPanel) + h(TextEffectsPanel) + h(ShadowPanel) + h(PositionPanel); break;
    case wtLogo: height += h(LogoPanel) + h(PositionPanel); break;
    case wtLines: height += h(LinesPanel); break;
    // A type without panels leaves just the margins, 28 pixels.
    default: break;
  }
  setFixedHeight(height);
}

// Visibility follows the argument but FitHeight reads FormType, so the caller must have stored the
// same type there first.
void TWOptionsForm::ShowLayout(TWatermarkType type) {
  TextPanel->setVisible(type == wtText);
  TextEffectsPanel->setVisible(type == wtText);
  ShadowPanel->setVisible(type == wtText);
  WSPanel->setVisible(type == wtText);
  LogoPanel->setVisible(type == wtLogo);
  PositionPanel->setVisible(type == wtText || type == wtLogo);
  LinesPanel->setVisible(type == wtLines);
  FitHeight();
}

// A zone value outside the five, which a stored number could hold, falls through to nullptr, so
// callers must test the result.
QRadioButton* TWOptionsForm::ZoneBox(TWatermarkPosition zone) const {
  switch (zone) {
    case wpLeftTop: return PosTopLeftBox;
    case wpRightTop: return PosRightTopBox;
    case wpLeftBottom: return PosBottomleftBox;
    case wpRightBottom: return PosBottomRightBox;
    case wpCenter: return PosCenterBox;
  }
  return nullptr;
}

// Disables the controls without clearing them, so the offsets are still there when a corner is
// chosen again.
void TWOptionsForm::EnableOffsets(bool enabled) {
  for (QWidget* w : {static_cast<QWidget*>(OffXLabel), static_cast<QWidget*>(OffYLabel),
                     static_cast<QWidget*>(PosOffXBox), static_cast<QWidget*>(PosOffYBox)})
    w->setEnabled(enabled);
}

void TWOptionsForm::ShowLogoPreview(const std::string& FileName) {
  std::error_code ec;
  // The error_code overload reports a failed lookup as false instead of throwing. An empty,
  // missing or non-regular path leaves the preview unchanged.
  if (FileName.empty() || !std::filesystem::is_regular_file(FileName, ec)) return;
  try {
    LView->IO().LoadFromFile(FileName);
    // Has to follow the load, since the zoom depends on the size of the new picture.
    LView->Fit();
  } catch (...) {
    // A picture that does not load leaves the preview as it was; the watermark says why.
  }
}

// The filter is moved only when the view differs, so the old view can no longer close the window.
// view_ is a QPointer and turns null if its view is destroyed first, which keeps removeEventFilter
// off a dead object. A null view is accepted: the window then shows with nothing watching.
void TWOptionsForm::ShowFor(QWidget* view) {
  if (view != view_) {
    if (view_) view_->removeEventFilter(this);
    view_ = view;
    if (view_) view_->installEventFilter(this);
  }
  show();
  // show() does nothing for a window already open, so this brings it to the front in that case.
  raise();
}

bool TWOptionsForm::eventFilter(QObject* watched, QEvent* event) {
  // A hide the program made (its frame switched away), not the desktop's minimising of the
  // main window, which takes this window along on its own.
  if (watched == view_ && event->type() == QEvent::Hide && !event->spontaneous() && isVisible()) close();
  return QDialog::eventFilter(watched, event);
}

// The setters below emit their usual change signals, and none are blocked here. The caller has to
// keep its handlers quiet during the call, which is what the template's EditingMode is for.
void TWOptionsForm::SetOptions(const TWatermarkOptions& o) {
  // Kept before FormType is overwritten, since the comparison decides whether the layout has to
  // change.
  const TWatermarkType previous = FormType;
  FormType = o.WatermarkType;
  // Holds back the resize on RollChanged during the fill; ShowLayout still fits the height itself
  // when the type changes.
  NeedResize = false;
  const bool changed = previous != FormType;
  if (FormType == wtText) {
    setWindowTitle("Text watermark");
    if (changed) ShowLayout(wtText);
    WTextEdit->setText(QString::fromStdString(o.Text));
    // Only the family is passed on; size and style have controls of their own.
    WFontBox->setCurrentFont(QFont(QString::fromStdString(o.TextFont.Name)));
    WFSizeBox->setEditText(QString::number(o.TextFont.Size));
    WBoldButton->setChecked(o.TextFont.Style.Contains(fsBold));
    WItalicButton->setChecked(o.TextFont.Style.Contains(fsItalic));
    WUnderlinedButton->setChecked(o.TextFont.Style.Contains(fsUnderline));
    WStrikedButton->setChecked(o.TextFont.Style.Contains(fsStrikeOut));
    WColorBox->SetColor(o.TextFont.Color);
    WOpasityBar->setValue(o.TextOpasity);
    WBlurBar->setValue(o.TextBlur);
    WBlendBox->setCurrentIndex(o.TextBlending);
    WSEnableBox->setChecked(o.Shadow);
    // The panel stays enabled even when the shadow is off, because its switch sits on the caption
    // and a disabled parent would disable the switch too.
    ShadowPanel->setEnabled(true);
    WSOffXBox->setValue(o.SOffsetX);
    WSOffYBox->setValue(o.SOffsetY);
    WSColorBox->SetColor(o.SColor);
    WSBlendingBox->setCurrentIndex(o.SBlending);
    WSOpasityBar->setValue(o.SOpasity);
    WSBlurBar->setValue(o.SBlur);
  }
  if (FormType == wtText || FormType == wtLogo) {
    // Checking one box unchecks the others. For an unknown zone the previous choice stays.
    if (QRadioButton* box = ZoneBox(o.PositionZone)) box->setChecked(true);
    EnableOffsets(o.PositionZone != wpCenter);
    PosOffXBox->setValue(o.PosX);
    PosOffYBox->setValue(o.PosY);
  }
  if (FormType == wtLogo) {
    setWindowTitle("Image watermark");
    if (changed) ShowLayout(wtLogo);
    // The picture is read from disk on each call for a logo, even when the path is the same as
    // before.
    ShowLogoPreview(o.LPath);
    LOpasityBar->setValue(o.LOpasity);
    LBlendingBox->setCurrentIndex(o.LBlending);
    LScaleBox->setValue(o.LScale);
  }
  if (FormType == wtLines) {
    setWindowTitle("Lines watermark");
    if (changed) ShowLayout(wtLines);
    LiColorBox->SetColor(o.LinesColor);
    LiOpasityBar->setValue(o.LinesOpasity);
    LiThicknessBox->setValue(o.LinesThickness);
    LiECXBox->setValue(o.LinesECenterX);
    LiECYBox->setValue(o.LinesECenterY);
    LiBlendBox->setCurrentIndex(o.LinesBlending);
    LiAngleBox->setValue(o.LinesAngle);
  }
  // Depends on wtLines being the last type with a layout. A stored type of 3 hides every panel and
  // shrinks the window to its margins.
  if (FormType > wtLines) {
    // A kind this program does not draw (read from a template file): nothing to edit.
    setWindowTitle("Watermark options");
    if (changed) ShowLayout(FormType);
  }
  NeedResize = true;
}

// The symbol is joined without a space, and repeated picks pile up: "Sample" becomes "©Sample",
// then "©©Sample".
void TWOptionsForm::InsertSymbol(const QString& symbol, bool in_front) {
  WTextEdit->setText(in_front ? symbol + WTextEdit->text() : WTextEdit->text() + symbol);
}
