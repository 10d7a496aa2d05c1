#include "app/singleframe.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/frameswitch.h"
#include "platform/ui/rollpanel.h"

TSingleFrame::TSingleFrame(QWidget* parent) : QFrame(parent) {
  setObjectName("SingleFrame");
  view_ = new QLabel(this);
  view_->setAlignment(Qt::AlignCenter);
  TabsPanel = new TRollPanel(this);
  TabsPanel->setObjectName("TabsPanel");
  TabsPanel->setMaximumWidth(280);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_, 1);
  layout->addWidget(TabsPanel);
}

void TSingleFrame::InitializeFrame() {}

void TSingleFrame::ShowFrame(const std::vector<std::string>&) {
  image_index_ = -1;
  BringFrameToFront(this);
}

void TSingleFrame::ShowFrame(int index) {
  image_index_ = index;
  BringFrameToFront(this);
}

void TSingleFrame::DestroyFrame() { CancelAction = true; }

bool TSingleFrame::CheckChanges() { return true; }
