// A track bar with a number box beside it: the user drags or types, both show one value.
#pragma once

#include <QWidget>

class QSlider;
class QSpinBox;

class TTrackEdit : public QWidget {
  Q_OBJECT
 public:
  TTrackEdit(int minimum, int maximum, QWidget* parent = nullptr);
  int Value() const;
  void SetValue(int value);
  QSlider* Bar() const { return bar_; }
  QSpinBox* Edit() const { return edit_; }

 signals:
  // Once per change, whichever half the user moved.
  void ValueChanged(int value);

 private:
  QSlider* bar_;
  QSpinBox* edit_;
};
