// The save dialog's TIFF options: the compression, and the JPEG level when it is JPEG.
#pragma once

#include <QFrame>

class QComboBox;
class TTrackEdit;

class TTiffFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TTiffFrame(QWidget* parent = nullptr);
  void LoadFromOptions();

  QComboBox* CompressorBox;
  TTrackEdit* JPEGCompLevel;

 private:
  void CompressorBoxChange();
};
