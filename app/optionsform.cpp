/*
 * Edits four settings in a small fixed-size dialog. The constructor builds the controls without
 * values, showEvent has LoadControls fill them from TOptions, and a click on OK runs ApplyOptions,
 * which stores them, passes them to the main window's views and closes. List positions stand for
 * stored values, so loading and applying both depend on the order of the items.
 */
#include "app/optionsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/mainform.h"
#include "app/multiframe.h"
#include "app/options.h"
#include "app/singleframe.h"
#include "ui/imagemview.h"
#include "ui/imageview.h"

TOptionsForm* OptionsForm = nullptr;

TOptionsForm::TOptionsForm(QWidget* parent) : QDialog(parent) {
  setObjectName("OptionsForm");
  setWindowTitle("Options");
  // With CustomizeWindowHint the title bar shows just what is asked for, here the title without a
  // close button. Escape still rejects the dialog and leaves the settings untouched.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(230, 205);
  FilterEdit = new QComboBox(this);
  FilterEdit->setObjectName("FilterEdit");
  // Entry i is the filter of ordinal i.
  FilterEdit->addItems({"None", "Triangle", "Hermite", "Bell", "BSpline", "Lanczos", "Mitchell", "Nearest", "Linear",
                        "FastLinear", "Bilinear", "Bicubic"});
  StoreBox = new QComboBox(this);
  StoreBox->setObjectName("StoreBox");
  // Position 0 means SaveToDisk is false, position 1 that it is true.
  StoreBox->addItems({"Memory", "Hard drive"});
  CacheEdit = new QSpinBox(this);
  CacheEdit->setObjectName("CacheEdit");
  // The box clamps what LoadControls gives it: a stored 500 shows as 300, and OK then stores 300.
  CacheEdit->setRange(10, 300);
  CacheEdit->setSingleStep(1);
  CUBox = new QCheckBox("Check updates on startup", this);
  CUBox->setObjectName("CUBox");
  spSkinButton1 = new QPushButton("OK", this);
  spSkinButton1->setObjectName("spSkinButton1");
  connect(spSkinButton1, &QPushButton::clicked, this, [this] { ApplyOptions(); });
  auto* form = new QFormLayout;
  form->setRowWrapPolicy(QFormLayout::WrapAllRows);
  form->addRow("Zoom filter", FilterEdit);
  form->addRow("Store thumbnails:", StoreBox);
  form->addRow("Thumbnails cache size:", CacheEdit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(CUBox);
  layout->addWidget(spSkinButton1, 0, Qt::AlignRight);
}

TOptionsForm::~TOptionsForm() {
  if (OptionsForm == this) OptionsForm = nullptr;
}

void TOptionsForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, such as on restoring a minimized window;
  // reloading then would discard edits not yet applied.
  if (!event->spontaneous()) LoadControls();
  // For a parent window centred on (600, 400), this 230 by 205 dialog has its own centre at (114,
  // 102) and moves to (486, 298).
  if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
}

void TOptionsForm::LoadControls() {
  const TOptions* options = TOptions::GetOptions();
  FilterEdit->setCurrentIndex(int(options->ZoomFilter()));
  StoreBox->setCurrentIndex(options->SaveToDisk() ? 1 : 0);
  CacheEdit->setValue(options->CacheSize());
  CUBox->setChecked(options->CheckUpdatesOnStart());
}

void TOptionsForm::ApplyOptions() {
  TOptions* options = TOptions::GetOptions();
  // The index is -1 when the stored filter has no entry in the list; the setting is then left as
  // it was.
  if (FilterEdit->currentIndex() >= 0) options->SetZoomFilter(TResampleFilter(FilterEdit->currentIndex()));
  if (StoreBox->currentIndex() == 0) options->SetSaveToDisk(false);
  else if (StoreBox->currentIndex() == 1) options->SetSaveToDisk(true);
  options->SetCacheSize(CacheEdit->value());
  options->SetCheckUpdatesOnStart(CUBox->isChecked());
  // Without a main window the settings are still stored; there are just no views to update.
  if (MainForm) {
    TPxImageMView* grid = MainForm->MultiFrame->ImagesMView;
    grid->SetCacheSize(options->CacheSize());
    grid->SetSaveToDisk(options->SaveToDisk());
    MainForm->SingleFrame->SingleView->SetZoomFilter(options->ZoomFilter());
    MainForm->MultiFrame->FolderTreeChange();
    grid->viewport()->update();
  }
  accept();
}
