/*
 * Stacks a bold caption bar above a content widget and hides or shows the content as the panel
 * rolls. Double-clicks reach the panel through an event filter on the bar, and both they and
 * outside callers go through SetRolled.
 */
#include "platform/widgets/captionpanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TCaptionPanel::TCaptionPanel(const QString& caption, QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 4);
  layout->setSpacing(2);
  caption_bar_ = new QWidget(this);
  auto* bar = new QHBoxLayout(caption_bar_);
  bar->setContentsMargins(0, 0, 0, 0);
  caption_ = new QLabel(caption, caption_bar_);
  QFont bold = caption_->font();
  bold.setBold(true);
  caption_->setFont(bold);
  bar->addWidget(caption_, 1);
  caption_bar_->installEventFilter(this);
  content_ = new QWidget(this);
  layout->addWidget(caption_bar_);
  layout->addWidget(content_);
}

void TCaptionPanel::SetRolled(bool rolled) {
  // An unchanged state returns early, so RollChanged is emitted only for real changes.
  if (rolled == rolled_) return;
  rolled_ = rolled;
  content_->setVisible(!rolled);
  adjustSize();
  emit RollChanged(rolled);
}

bool TCaptionPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == caption_bar_ && event->type() == QEvent::MouseButtonDblClick) {
    SetRolled(!rolled_);
    // Returning true consumes the double-click, so the bar doesn't handle it as well.
    return true;
  }
  return QFrame::eventFilter(watched, event);
}
