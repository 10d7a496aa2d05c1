// The save dialog's GIF options: whether one colour is transparent, and which.
#pragma once

#include <QFrame>

class QCheckBox;
class TColorButton;

class TGIFFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TGIFFrame(QWidget* parent = nullptr);
  void LoadFromOptions();

  QCheckBox* GTColorBox;
  TColorButton* GColorBox;

 private:
  void GTColorBoxClick();
};
