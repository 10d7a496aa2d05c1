// A button that shows a colour and lets the user pick another from the desktop's colour
// dialog.
#pragma once

#include <QToolButton>

#include "platform/pximage/pixel_format.h"

class TColorButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TColorButton(QWidget* parent = nullptr);
  TColor Color() const { return color_; }
  // Shows the colour; ColorChanged follows only when notify is set and the colour differs.
  void SetColor(TColor color, bool notify = false);

 signals:
  void ColorChanged(TColor color);

 private:
  void Pick();
  TColor color_ = 0;
};
