// The save dialog's PNG options: the row filter and the compression level.
#pragma once

#include <QFrame>

class QComboBox;
class TTrackEdit;

class TPNGFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TPNGFrame(QWidget* parent = nullptr);
  void LoadFromOptions();

  QComboBox* PFilterBox;
  TTrackEdit* LevelEdit;
};
