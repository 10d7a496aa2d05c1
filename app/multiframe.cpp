#include "app/multiframe.h"

#include <QHBoxLayout>
#include <QSplitter>

#include "app/frameswitch.h"
#include "platform/ui/foldertree.h"
#include "platform/ui/imagemview.h"

TMultiFrame::TMultiFrame(QWidget* parent) : QFrame(parent) {
  setObjectName("MultiFrame");
  auto* splitter = new QSplitter(this);
  FolderTree = new TFolderTree(splitter);
  FolderTree->setObjectName("FolderTree");
  ImagesMView = new TPxImageMView(splitter);
  ImagesMView->setObjectName("ImagesMView");
  splitter->setStretchFactor(1, 1);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
}

void TMultiFrame::InitializeFrame() {
  FolderTree->OnChange = [this] { FolderTreeChange(); };
  connect(ImagesMView, &QListWidget::currentRowChanged, this, [this] { UpdateSelection(); });
}

void TMultiFrame::ShowFrame() { BringFrameToFront(this); }

void TMultiFrame::DestroyFrame() {
  CancelAction = true;
  FolderTree->OnChange = nullptr;
}

void TMultiFrame::UpdateSelection() {}

void TMultiFrame::FolderTreeChange() {
  ImagesMView->FillFromDirectory(FolderTree->SelectedFolder());
}
