// A panel under a caption; double-clicking the caption rolls the panel's content up to the
// caption alone or down again.
#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

class TCaptionPanel : public QFrame {
  Q_OBJECT
 public:
  TCaptionPanel(const QString& caption, QWidget* parent = nullptr);
  // Where the panel's controls go.
  QWidget* Content() const { return content_; }
  QWidget* CaptionBar() const { return caption_bar_; }
  bool Rolled() const { return rolled_; }
  void SetRolled(bool rolled);

 signals:
  void RollChanged(bool rolled);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* caption_bar_;
  QLabel* caption_;
  QWidget* content_;
  bool rolled_ = false;
};
