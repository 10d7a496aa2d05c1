// The folder tree of the browser: the file system's folders, one of them selected.
#pragma once

#include <QTreeView>
#include <functional>
#include <string>

class QFileSystemModel;

class TFolderTree : public QTreeView {
  Q_OBJECT
 public:
  explicit TFolderTree(QWidget* parent = nullptr);

  // The selected folder without a trailing delimiter ("/" for the root), "" for none.
  std::string SelectedFolder() const;
  // Selects the folder (with or without a trailing delimiter) and shows it.
  void SetSelectedFolder(const std::string& folder);

  // Called after the selection changed, by the user or by SetSelectedFolder.
  std::function<void()> OnChange;

 private:
  QFileSystemModel* model_;
};
