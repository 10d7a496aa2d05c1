/*
 * Shows a file system model as a tree of folders and translates between its indexes and path
 * strings. A change of the current index, from either side, ends in the OnChange callback.
 */
#include "platform/ui/foldertree.h"

#include <QFileSystemModel>
#include <QHeaderView>

TFolderTree::TFolderTree(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setRootPath("/");
  setModel(model_);
  for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
  header()->hide();
  // setModel installs a new selection model, so this connection has to come after it.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (OnChange) OnChange();
  });
}

std::string TFolderTree::SelectedFolder() const {
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return {};
  QString path = model_->filePath(current);
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  return path.toStdString();
}

void TFolderTree::SetSelectedFolder(const std::string& folder) {
  const QModelIndex index = model_->index(QString::fromStdString(folder));
  // A path the model can't resolve leaves the current selection as it was.
  if (!index.isValid()) return;
  setCurrentIndex(index);
  scrollTo(index);
}
