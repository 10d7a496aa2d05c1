/*
 * Ties the TIFF compression list and the JPEG level slider to the shared TOptions object, so each
 * change the user makes is written there at once. LoadFromOptions goes the other way and fills the
 * controls from the stored values.
 */
#include "batch/tiffframe.h"

#include <QComboBox>
#include <QFormLayout>

#include "app/options.h"
#include "ui/trackedit.h"

TTiffFrame::TTiffFrame(QWidget* parent) : QFrame(parent) {
  setObjectName("TiffFrame");
  CompressorBox = new QComboBox(this);
  CompressorBox->setObjectName("CompressorBox");
  // Entry i is the compression of ordinal i.
  CompressorBox->addItems({"None", "LZW", "Jpeg", "RLE", "Zip", "AdobeZip"});
  JPEGCompLevel = new TTrackEdit(0, 100, this);
  JPEGCompLevel->setObjectName("JPEGCompLevel");
  auto* form = new QFormLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->addRow("Compression", CompressorBox);
  form->addRow("JPEG Compression Level", JPEGCompLevel);
  connect(CompressorBox, &QComboBox::currentIndexChanged, this, [this] { CompressorBoxChange(); });
  connect(JPEGCompLevel, &TTrackEdit::ValueChanged, this,
          [](int v) { TOptions::GetOptions()->SetTIFFJpegCompLevel(Byte(v)); });
}

void TTiffFrame::CompressorBoxChange() {
  const int index = CompressorBox->currentIndex();
  // An index of -1 means nothing is selected; the stored compression then stays, and the level
  // below is disabled.
  if (index >= 0) TOptions::GetOptions()->SetTiffShowCompression(TTiffComp(index));
  JPEGCompLevel->setEnabled(index == tcJpeg);
}

void TTiffFrame::LoadFromOptions() {
  const TOptions* options = TOptions::GetOptions();
  CompressorBox->setCurrentIndex(int(options->TiffShowCompression()));
  // Qt signals only a changed index, so this direct call sets the slider's enabled state when the
  // stored entry was already selected.
  CompressorBoxChange();
  JPEGCompLevel->SetValue(options->TIFFJpegCompLevel());
}
