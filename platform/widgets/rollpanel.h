// A side panel that rolls up to a narrow strip and out again. Rolled, its contents hide and
// the strip is one button that brings them back: squeezed into the strip they would take
// every click, leaving nothing to unroll the panel with.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QToolButton;

class TRollPanel : public QWidget {
  Q_OBJECT
 public:
  // expand_arrow: the strip's text, pointing the way the panel opens.
  explicit TRollPanel(QWidget* parent = nullptr, const QString& expand_arrow = QStringLiteral("\u25C0"));
  bool Rolled() const { return rolled_; }
  void SetRolled(bool rolled);
  // The strip shown while rolled.
  QToolButton* Strip() const { return strip_; }
  // True for the double-click interval after the strip unrolled the panel: the second click
  // of a double-click on the strip lands on the panel's contents and must not roll it again.
  bool JustUnrolledByStrip() const;

 signals:
  void RolledChanged(bool rolled);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool rolled_ = false;
  int unrolled_width_ = 0;
  int unrolled_min_width_ = 0;
  QToolButton* strip_;
  QList<QPointer<QWidget>> hidden_;
  QElapsedTimer strip_unrolled_;
};
