/*
 * Ties the filter list and the level control to the PNG settings in the shared TOptions, writing
 * each change at once and reading both back in LoadFromOptions.
 */
#include "batch/pngframe.h"

#include <QComboBox>
#include <QFormLayout>

#include "app/options.h"
#include "ui/trackedit.h"

TPNGFrame::TPNGFrame(QWidget* parent) : QFrame(parent) {
  setObjectName("PNGFrame");
  PFilterBox = new QComboBox(this);
  PFilterBox->setObjectName("PFilterBox");
  // Entry i is the filter of ordinal i.
  PFilterBox->addItems({"None", "Sub", "Paeth", "Up", "Avg", "All"});
  LevelEdit = new TTrackEdit(0, 9, this);
  LevelEdit->setObjectName("LevelEdit");
  auto* form = new QFormLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->addRow("PNG Filter", PFilterBox);
  form->addRow("Compression level", LevelEdit);
  // Connected after the entries are added: the first entry makes the box select index 0 and emit
  // this signal, which would overwrite the stored filter. An index of -1 means no selection and is
  // not stored.
  connect(PFilterBox, &QComboBox::currentIndexChanged, this, [](int index) {
    if (index >= 0) TOptions::GetOptions()->SetPNGFilter(TIOPNGFilter(index));
  });
  connect(LevelEdit, &TTrackEdit::ValueChanged, this,
          [](int v) { TOptions::GetOptions()->SetPNGCompressionLevel(Byte(v)); });
}

void TPNGFrame::LoadFromOptions() {
  const TOptions* options = TOptions::GetOptions();
  PFilterBox->setCurrentIndex(int(options->PNGFilter()));
  LevelEdit->SetValue(options->PNGCompressionLevel());
}
