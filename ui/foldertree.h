// The folder tree of the browser: the file system's folders (no files), one of them
// selected; thumbnails dragged from a grid may be dropped on a folder.
#pragma once

#include <QTreeView>
#include <functional>
#include <string>
#include <vector>

class QFileSystemModel;

class TFolderTree : public QTreeView {
  Q_OBJECT
 public:
  explicit TFolderTree(QWidget* parent = nullptr);

  // The selected folder without a trailing delimiter ("/" for the root), "" for none.
  std::string SelectedFolder() const;
  // Selects the folder (with or without a trailing delimiter), expands and shows it.
  void SetSelectedFolder(const std::string& folder);
  // The folder of a node under a viewport point, "" for none.
  std::string FolderAt(const QPoint& pos) const;
  // Where a folder's node is drawn in the viewport (empty when it is not listed).
  QRect FolderRect(const std::string& folder) const;
  // Lists the selected folder's subfolders anew.
  void Refresh();

  // Called after the selection changed, by the user or by SetSelectedFolder.
  std::function<void()> OnChange;
  // Thumbnails were dropped on a folder: their files and the folder (with a trailing "/").
  std::function<void(const std::vector<std::string>& files, const std::string& folder)> OnDropFiles;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QFileSystemModel* model_;
};
