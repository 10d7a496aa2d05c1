/*
 * Fills an icon list with the loadable files of a folder. Each item shows the bare file name and
 * carries the absolute path in a data role of its own, from which the path is read back.
 */
#include "platform/ui/imagemview.h"

#include <QDir>

#include "imageio/registry.h"

namespace {
constexpr int kFileNameRole = Qt::UserRole + 1;
}

TPxImageMView::TPxImageMView(QWidget* parent) : QListWidget(parent) {
  setViewMode(QListView::IconMode);
  setResizeMode(QListView::Adjust);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void TPxImageMView::FillFromDirectory(const std::string& folder) {
  Clear();
  const QDir dir(QString::fromStdString(folder));
  for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Name)) {
    const std::string path = file.absoluteFilePath().toStdString();
    if (!IsLoadableFileName(path, false)) continue;
    // Passing the list as parent appends the item and gives the list its ownership.
    auto* item = new QListWidgetItem(file.fileName(), this);
    item->setData(kFileNameRole, QString::fromStdString(path));
  }
}

void TPxImageMView::Clear() { clear(); }

std::string TPxImageMView::ImageFileName(int index) const {
  // item() gives null for an index out of range, which becomes an empty string.
  const QListWidgetItem* it = item(index);
  return it ? it->data(kFileNameRole).toString().toStdString() : std::string();
}

void TPxImageMView::SetSelectedImage(int index) { setCurrentRow(index); }
