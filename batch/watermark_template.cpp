/*
 * Keeps a template's watermarks in step with three views of them: the image view's layers, the
 * list widget and the options form. A signal from the form passes through Edit to the selected
 * watermark and is followed by a repaint; a layer event passes through LayerNotify, which selects
 * the watermark or shows its new position in the form. EditingMode blocks Edit while the form is
 * being filled by code. Row i of the list stands for Watermarks[i], and the layer loops start at
 * 1, leaving layer 0 alone. Changes are found by comparing with a snapshot taken at construction
 * and after each successful save.
 */
#include "batch/watermark_template.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <filesystem>

#include "app/watermarkdefaults.h"
#include "batch/watermark_file.h"
#include "batch/watermark_limits.h"
#include "batch/woptionsform.h"
#include "ui/colorbutton.h"
#include "ui/imageview.h"

// The snapshot comes last, so that a new template starts out unchanged.
TWatermarkTemplate::TWatermarkTemplate(const TVisualWatermarksControls& Contr) : Controls(Contr) {
  Construct();
  EditingMode = false;
  TakeSaveSnapshot();
}

// Construct has to run before the watermarks are added, because it empties the list and removes
// the layers. Each AddWatermark selects what it added, so the last one ends up current. A snapshot
// taken before the loop would make a freshly loaded template look changed.
TWatermarkTemplate::TWatermarkTemplate(const TVisualWatermarksControls& Contr, const std::string& FName,
                                       const TWatermarksArray& Watermarks)
    : FileName(FName), Controls(Contr) {
  Construct();
  for (const TWatermarkOptions& options : Watermarks) AddWatermark(options);
  EditingMode = false;
  TakeSaveSnapshot();
}

// Destroy the old template before building the next one: in the other order this would remove the
// handler the new template has just installed. Layers and list entries are left behind for the
// next Construct to clear.
TWatermarkTemplate::~TWatermarkTemplate() {
  // The view must not call into a template that is gone; the next one installs itself.
  if (Controls.ImageView) Controls.ImageView->OnLayerNotify = nullptr;
}

// ImageView and WatermarksList must exist, as they are used without a test; OptionsForm may be
// null, and the template then works without it.
void TWatermarkTemplate::Construct() {
  Controls.ImageView->OnLayerNotify = [this](int layer, TPxLayerEvent event) { LayerNotify(layer, event); };
  Controls.WatermarksList->clear();
  AssignLayers();
  BindOptionsForm();
}

// The extension is part of the result; an empty FileName gives an empty name.
std::string TWatermarkTemplate::TemplateName() const { return std::filesystem::path(FileName).filename().string(); }

TWatermarksArray TWatermarkTemplate::WatermarksArray() const {
  TWatermarksArray array;
  for (const auto& w : Watermarks) array.push_back(w->WatermarkOptions());
  return array;
}

void TWatermarkTemplate::TakeSaveSnapshot() { WatermarksSaveArray = WatermarksArray(); }

// An empty template counts as unchanged even when the snapshot held watermarks, so deleting the
// last one does not report a change. The size test must come before the loop, which indexes both
// arrays alike.
bool TWatermarkTemplate::CheckForChanges() const {
  if (Watermarks.empty()) return false;
  if (WatermarksSaveArray.size() != Watermarks.size()) return true;
  for (size_t i = 0; i < Watermarks.size(); ++i)
    if (!SameWatermarkOptions(WatermarksSaveArray[i], Watermarks[i]->WatermarkOptions())) return true;
  return false;
}

// The snapshot moves only after a successful write, so after a failure the changes still count as
// unsaved. FileName is not altered here, whatever FName is.
bool TWatermarkTemplate::SaveToFile(const std::string& FName) {
  if (!WriteWatermarksFile(FName, WatermarksArray())) return false;
  TakeSaveSnapshot();
  return true;
}

// Taken from the view's bitmap at the moment of the call, so it follows a change of photo.
TWatermarkSize TWatermarkTemplate::GetMainSize() const {
  const TPxBitmap& photo = Controls.ImageView->PxBitmap();
  return {photo.Width(), photo.Height()};
}

std::string TWatermarkTemplate::GetWatermarkName(int Index) const {
  if (Index < 0 || Index >= WatermarksCount()) return "";
  return Watermarks[size_t(Index)]->Name();
}

void TWatermarkTemplate::AddWatermark(TWatermarkType WType) {
  TWatermarkOptions options{};
  DefaultWatermarkOptions(WType, options);
  AddWatermark(options);
}

// A text watermark takes two layers, the shadow's first, so its index is the lower one;
// DeleteCurrentWatermark depends on that. Other types take one layer. The code relies on the view
// keeping its layers at fixed addresses: shadow_layer is used after another LayersAdd, and
// RenumberLayers later finds layers by address.
void TWatermarkTemplate::AddWatermark(const TWatermarkOptions& Options) {
  TPxImageView& view = *Controls.ImageView;
  if (Options.WatermarkType == wtText) {
    const int shadow = view.LayersAdd();
    TPxLayer& shadow_layer = view.Layer(shadow);
    shadow_layer.Selectable = false;
    shadow_layer.VisibleBox = false;
    shadow_layer.Visible = Options.Shadow;
    const int main = view.LayersAdd();
    view.Layer(main).VisibleBox = false;
    Watermarks.push_back(std::make_unique<TWatermark>(main, shadow, Options, GetMainSize(), &view.Layer(main),
                                                      &shadow_layer));
  } else {
    const int main = view.LayersAdd();
    TPxLayer& layer = view.Layer(main);
    layer.VisibleBox = false;
    // Done before SelectWatermark fills the form; later it could wipe what that had put there.
    if (Options.WatermarkType == wtLogo && Controls.OptionsForm) Controls.OptionsForm->LView->Clear();
    if (Options.WatermarkType == wtLines) layer.Selectable = false;
    Watermarks.push_back(std::make_unique<TWatermark>(main, Options, GetMainSize(), &layer));
  }
  // The new watermark must already be in the array here, since SelectWatermark checks the index
  // against it and AddListEntry takes its last element.
  SelectWatermark(WatermarksCount() - 1);
  AddListEntry();
  Repaint();
  ShowOptionsForm();
}

void TWatermarkTemplate::AddListEntry() {
  const TWatermark& w = *Watermarks.back();
  auto* item = new QListWidgetItem(QString::fromStdString(w.Name()));
  const int glyph = int(w.WatermarkType());
  // With fewer icons than watermark types the entry simply goes without one.
  if (glyph < Controls.LayersImageStorage.size()) item->setIcon(Controls.LayersImageStorage[glyph]);
  Controls.WatermarksList->addItem(item);
  Controls.WatermarksList->setCurrentRow(Controls.WatermarksList->count() - 1);
}

// An index out of range is ignored and Selected keeps its value. After the only watermark is
// deleted, Selected stays 0 with nothing in the array, which is why Edit and
// DeleteCurrentWatermark test it again.
void TWatermarkTemplate::SelectWatermark(int Index) {
  if (Watermarks.empty() || Index < 0 || Index >= WatermarksCount()) return;
  Selected = Index;
  // Setting the controls emits the same change signals as a user's input. Without this flag each
  // one would write back to the watermark while the form still holds part of the former one's
  // values.
  EditingMode = true;
  if (Controls.OptionsForm) Controls.OptionsForm->SetOptions(Watermarks[size_t(Index)]->WatermarkOptions());
  EditingMode = false;
}

// The layers go first, while w is still valid; the erase ends its life.
void TWatermarkTemplate::DeleteCurrentWatermark() {
  if (Selected < 0 || Selected >= WatermarksCount()) return;
  TPxImageView& view = *Controls.ImageView;
  TWatermark& w = *Watermarks[size_t(Selected)];
  // Main before shadow: with the shadow at 3 and the main layer at 4, removing 4 leaves 3 valid,
  // while removing 3 first would move the main layer down to 3.
  view.LayersRemove(w.MainLayerIndex());
  if (w.WatermarkType() == wtText) view.LayersRemove(w.ShadowLayerIndex());
  Watermarks.erase(Watermarks.begin() + Selected);
  // takeItem hands the item's ownership to the caller, so it has to be deleted here.
  delete Controls.WatermarksList->takeItem(Selected);
  RenumberLayers();
  Repaint();
  SelectWatermark(WatermarksCount() - 1);
}

// Removing a layer moves those above it down, so stored indexes go stale: if a text watermark on
// layers 1 and 2 is deleted, the logo stored as 3 now sits at 1. Watermarks are matched to layers
// by address, which does not depend on the index.
void TWatermarkTemplate::RenumberLayers() {
  TPxImageView& view = *Controls.ImageView;
  for (int i = 1; i < view.LayersCount(); ++i)
    for (const auto& w : Watermarks) {
      if (&view.Layer(i) == w->MainLayer()) w->SetMainLayerIndex(i);
      if (&view.Layer(i) == w->ShadowLayer()) w->SetShadowLayerIndex(i);
    }
}

void TWatermarkTemplate::ShowOptionsForm() {
  if (Controls.OptionsForm) Controls.OptionsForm->ShowFor(Controls.ImageView);
}

// Hides without repainting, and nothing here brings the layers back.
void TWatermarkTemplate::BeforeRefresh() {
  TPxImageView& view = *Controls.ImageView;
  for (int i = 1; i < view.LayersCount(); ++i) view.Layer(i).Visible = false;
}

// Call it once the view holds the new photo, because the size handed to the watermarks is read
// from its bitmap.
void TWatermarkTemplate::RefreshTemplate() {
  const TWatermarkSize size = GetMainSize();
  for (const auto& w : Watermarks) w->RefreshWatermark(size);
}

// Removes from the highest index down to 1, so that no removal shifts a layer still to be visited.
void TWatermarkTemplate::AssignLayers() {
  TPxImageView& view = *Controls.ImageView;
  for (int i = view.LayersCount() - 1; i >= 1; --i) view.LayersRemove(i);
}

// Only main layers are searched, so a shadow's layer gives -1 and LayerNotify ignores its events.
int TWatermarkTemplate::IndexOfLayer(int layer) const {
  int found = -1;
  for (int i = 0; i < WatermarksCount(); ++i)
    if (Watermarks[size_t(i)]->MainLayerIndex() == layer) found = i;
  return found;
}

void TWatermarkTemplate::LayerNotify(int layer, TPxLayerEvent event) {
  const int index = IndexOfLayer(layer);
  if (index < 0) return;
  TWatermark& w = *Watermarks[size_t(index)];
  TWOptionsForm* form = Controls.OptionsForm;
  switch (event) {
    case pxlSelected:
      SelectWatermark(index);
      Controls.WatermarksList->setCurrentRow(index);
      break;
    // During a drag only the watermark follows; the form's boxes wait for pxlMoved.
    case pxlMoving: w.SetRealWatermarkXY(); break;
    case pxlMoved:
      if (!form || !form->isVisible()) break;
      form->EnableOffsets(true);
      // setChecked does not emit clicked, the signal the zone handlers are bound to, so showing
      // the zone does not set the position again.
      if (QRadioButton* box = form->ZoneBox(w.Position()); box && w.Position() != wpCenter) box->setChecked(true);
      // setValue emits valueChanged, which goes through Edit to the selected watermark. This
      // relies on the moved watermark being the selected one, so that it merely gets its own value
      // back.
      form->PosOffXBox->setValue(w.PosX());
      form->PosOffYBox->setValue(w.PosY());
      break;
  }
}

void TWatermarkTemplate::Repaint() { Controls.ImageView->Update(); }

// The one gate for changes from the form: they are dropped while the form is being filled or when
// nothing valid is selected. The change runs before Edit returns, so callers may capture locals by
// reference.
template <typename F>
void TWatermarkTemplate::Edit(F change) {
  if (EditingMode || Selected < 0 || Selected >= WatermarksCount()) return;
  change(*Watermarks[size_t(Selected)]);
  Repaint();
}

// Call once per template, since a second call would apply each edit twice. With this as the
// context object, Qt drops the connections when the template is destroyed, so the form can outlive
// it.
void TWatermarkTemplate::BindOptionsForm() {
  TWOptionsForm* f = Controls.OptionsForm;
  if (!f) return;
  // Reads Name() again, so it must run after the text or path has been set, and inside Edit, which
  // has checked Selected.
  const auto rename = [this](TWatermark& w) {
    if (QListWidgetItem* item = Controls.WatermarksList->item(Selected)) item->setText(QString::fromStdString(w.Name()));
  };
  // Copies the whole font, changes one field and sets it back, so the other fields survive.
  const auto font = [this](auto apply) {
    Edit([&](TWatermark& w) {
      TWatermarkFont font = w.TextFont();
      apply(font);
      w.SetTextFont(font);
    });
  };
  // Adds or removes a single style: pressing bold on an italic text gives both, and releasing it
  // leaves italic.
  const auto style = [font](TFontStyle s) {
    return [font, s](bool down) { font([&](TWatermarkFont& f) { f.Style = down ? f.Style + TFontStyles{s} : f.Style - TFontStyles{s}; }); };
  };
  const auto zone = [this, f](TWatermarkPosition p) {
    return [this, f, p] {
      // Edit has this test too, but EnableOffsets is called outside it.
      if (EditingMode) return;
      f->EnableOffsets(p != wpCenter);
      Edit([p](TWatermark& w) { w.SetPosition(p); });
    };
  };
  // A combo box reports -1 when it has no current entry; the clamp turns that into 0.
  const auto blending = [](int index) { return TPxRenderOperation(std::clamp(index, 0, kRenderOperationCount - 1)); };

  connect(f->WTextEdit, &QLineEdit::textChanged, this, [this, rename](const QString& text) {
    Edit([&](TWatermark& w) {
      w.SetText(text.toStdString());
      rename(w);
    });
  });
  connect(f->WFontBox, &QFontComboBox::currentFontChanged, this,
          [font](const QFont& chosen) { font([&](TWatermarkFont& f) { f.Name = chosen.family().toStdString(); }); });
  // Fires on each keystroke, so the text may be half typed: an empty or non-numeric one keeps the
  // old size, "0" gives 1 and "900" gives 500.
  connect(f->WFSizeBox, &QComboBox::currentTextChanged, this, [font](const QString& text) {
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    if (ok) font([&](TWatermarkFont& f) { f.Size = kWatermarkLimits.FontSize.Clamp(size); });
  });
  // clicked passes the checked state, so the style buttons have to be checkable for down to become
  // true.
  connect(f->WBoldButton, &QToolButton::clicked, this, style(fsBold));
  connect(f->WItalicButton, &QToolButton::clicked, this, style(fsItalic));
  connect(f->WUnderlinedButton, &QToolButton::clicked, this, style(fsUnderline));
  connect(f->WStrikedButton, &QToolButton::clicked, this, style(fsStrikeOut));
  connect(f->WColorBox, &TColorButton::ColorChanged, this,
          [font](TColor c) { font([&](TWatermarkFont& f) { f.Color = c; }); });
  // Unlike clicked, valueChanged also fires when code sets the slider, so these bindings depend on
  // EditingMode.
  connect(f->WOpasityBar, &QSlider::valueChanged, this, [this](int v) { Edit([v](TWatermark& w) { w.SetTextOpasity(v); }); });
  connect(f->WBlurBar, &QSlider::valueChanged, this, [this](int v) { Edit([v](TWatermark& w) { w.SetTextBlur(v); }); });
  connect(f->WBlendBox, &QComboBox::currentIndexChanged, this,
          [this, blending](int i) { Edit([&](TWatermark& w) { w.SetTextBlending(blending(i)); }); });
  connect(f->WSEnableBox, &QToolButton::clicked, this, [this](bool down) { Edit([down](TWatermark& w) { w.SetShadow(down); }); });
  connect(f->WSOffXBox, &QSpinBox::valueChanged, this, [this](int v) { Edit([v](TWatermark& w) { w.SetShadowOffsetX(v); }); });
  connect(f->WSOffYBox, &QSpinBox::valueChanged, this, [this](int v) { Edit([v](TWatermark& w) { w.SetShadowOffsetY(v); }); });
  connect(f->WSColorBox, &TColorButton::ColorChanged, this, [this](TColor c) { Edit([c](TWatermark& w) { w.SetShadowColor(c); }); });
  connect(f->WSBlendingBox, &QComboBox::currentIndexChanged, this,
          [this, blending](int i) { Edit([&](TWatermark& w) { w.SetShadowBlending(blending(i)); }); });
  connect(f->WSOpasityBar, &QSlider::valueChanged, this, [this](int v) { Edit([v](TWatermark& w) { w.SetShadowOpasity(v); }); });
  connect(f->WSBlurBar, &QSlider::valueChanged, this, [this](int v) { Edit([v](TWatermark& w) { w.SetShadowBlur(v); }); });
  connect(f->PosTopLeftBox, &QRadioButton::clicked, this, zone(wpLeftTop));
  connect(f->PosRightTopBox, &QRadioButton::clicked, this, zone(wpRightTop));
  connect(f->PosBottomleftBox, &QRadioButton::clicked, this, zone(wpLeftBottom));
  connect(f->PosBottomRightBox, &QRadioButton::clicked, this, zone(wpRightBottom));
  connect(f->PosCenterBox, &QRadioButton::clicked, this, zone(wpCenter));
  // The box's value is passed on without a clamp, unlike the typed font size.
  connect(f->PosOffXBox, &QSpinBox::valueChanged, this, [this](int v) { Edit([v](TWatermark& w) { w.SetPosX(v); }); });
  connect(f->PosOffYBox, &QSpinBox::valueChanged, this, [this](int v) { Edit([v](TWatermark& w) { w.SetPosY(v); }); });
  connect(f->LLoadButton, &QToolButton::clicked, this, [this, f, rename] {
    // Tested before the dialog, so that the user is not asked for a file no watermark could take.
    // Edit tests again afterwards, as the state may have changed while the dialog was open.
    if (EditingMode || Selected < 0 || Selected >= WatermarksCount()) return;
    const QString file = f->LogoDialog ? f->LogoDialog() : QString();
    // An empty name, from a cancelled or absent dialog, keeps the present logo and preview.
    if (file.isEmpty()) return;
    f->ShowLogoPreview(file.toStdString());
    Edit([&](TWatermark& w) {
      w.SetLogoPath(file.toStdString());
      rename(w);
    });
  });
  connect(f->LOpasityBar, &QSlider::valueChanged, this, [this](int v) { Edit([v](TWatermark& w) { w.SetLogoOpasity(v); }); });
  connect(f->LBlendingBox, &QComboBox::currentIndexChanged, this,
          [this, blending](int i) { Edit([&](TWatermark& w) { w.SetLogoBlending(blending(i)); }); });
  connect(f->LScaleBox, &QSpinBox::valueChanged, this, [this](int v) { Edit([v](TWatermark& w) { w.SetLogoScale(v); }); });
  connect(f->LiColorBox, &TColorButton::ColorChanged, this, [this](TColor c) { Edit([c](TWatermark& w) { w.SetLinesColor(c); }); });
  connect(f->LiOpasityBar, &QSlider::valueChanged, this, [this](int v) { Edit([v](TWatermark& w) { w.SetLinesOpasity(v); }); });
  connect(f->LiThicknessBox, &QSpinBox::valueChanged, this,
          [this](int v) { Edit([v](TWatermark& w) { w.SetLinesThickness(v); }); });
  connect(f->LiECXBox, &QSpinBox::valueChanged, this, [this](int v) { Edit([v](TWatermark& w) { w.SetLinesEmptyCenterX(v); }); });
  connect(f->LiECYBox, &QSpinBox::valueChanged, this, [this](int v) { Edit([v](TWatermark& w) { w.SetLinesEmptyCenterY(v); }); });
  connect(f->LiBlendBox, &QComboBox::currentIndexChanged, this,
          [this, blending](int i) { Edit([&](TWatermark& w) { w.SetLinesBlending(blending(i)); }); });
  connect(f->LiAngleBox, &QSpinBox::valueChanged, this, [this](int v) { Edit([v](TWatermark& w) { w.SetLinesAngle(v); }); });
}
