/*
 * Shows the file system's folders as a tree and hands selection changes and thumbnail drops to its
 * owner through two callbacks. The selection methods translate between paths and model indexes,
 * and an invalid index stands for no folder. The drag handlers admit just the thumbnail grid's own
 * format, and a drop ends in OnDropFiles, so what happens to the files is up to the owner.
 */
#include "ui/foldertree.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMimeData>

#include "ui/imagemview.h"

TFolderTree::TFolderTree(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setRootPath("/");
  setModel(model_);
  for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
  header()->hide();
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  // This has to follow setModel, which gives the view a new selection model; a connection made
  // earlier would listen to the old one.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    if (current.isValid()) expand(current);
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
  if (!index.isValid()) return;
  setCurrentIndex(index);
  scrollTo(index);
}

std::string TFolderTree::FolderAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  return index.isValid() ? model_->filePath(index).toStdString() : std::string();
}

QRect TFolderTree::FolderRect(const std::string& folder) const {
  const QModelIndex index = model_->index(QString::fromStdString(folder));
  return index.isValid() ? visualRect(index) : QRect();
}

void TFolderTree::Refresh() {
  // The model watches the folders it has listed; a change it missed shows after a new fetch.
  const QModelIndex current = currentIndex();
  if (current.isValid() && model_->canFetchMore(current)) model_->fetchMore(current);
  viewport()->update();
}

void TFolderTree::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(kThumbnailsMimeType)) event->acceptProposedAction();
  else event->ignore();
}

void TFolderTree::dragMoveEvent(QDragMoveEvent* event) {
  // Unlike entering, moving also needs a folder under the pointer, so the answer changes as the
  // drag crosses empty space.
  if (event->mimeData()->hasFormat(kThumbnailsMimeType) && indexAt(event->position().toPoint()).isValid())
    event->acceptProposedAction();
  else event->ignore();
}

void TFolderTree::dropEvent(QDropEvent* event) {
  const std::string folder = FolderAt(event->position().toPoint());
  if (!event->mimeData()->hasFormat(kThumbnailsMimeType) || folder.empty()) {
    event->ignore();
    return;
  }
  std::vector<std::string> files;
  for (const QString& line : QString::fromUtf8(event->mimeData()->data(kThumbnailsMimeType)).split('\n'))
    if (!line.isEmpty()) files.push_back(line.toStdString());
  // The answer is settled before the callback runs; the move action is what the source's
  // drag->exec then returns.
  event->setDropAction(Qt::MoveAction);
  event->accept();
  // The root already ends in the delimiter: "/" stays "/", while "/photos" becomes "/photos/".
  if (OnDropFiles) OnDropFiles(files, folder == "/" ? folder : folder + "/");
}
