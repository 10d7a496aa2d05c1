// A side panel that rolls up to a narrow strip and out again.
#pragma once

#include <QWidget>

class TRollPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TRollPanel(QWidget* parent = nullptr);
  bool Rolled() const { return rolled_; }
  void SetRolled(bool rolled);

 private:
  bool rolled_ = false;
  int unrolled_width_ = 0;
};
