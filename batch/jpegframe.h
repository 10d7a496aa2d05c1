// The save dialog's JPEG options: quality, smoothing and progressive coding.
#pragma once

#include <QFrame>

class QCheckBox;
class QSlider;

class TJPEGFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TJPEGFrame(QWidget* parent = nullptr);
  // Puts the controls to the settings.
  void LoadFromOptions();

  QSlider* QualityBar;
  QSlider* SmoothBar;
  QCheckBox* ProgBox;
};
