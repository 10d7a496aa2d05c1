// The thumbnail grid: the images of one folder, one of them selected.
#pragma once

#include <QListWidget>
#include <string>

class TPxImageMView : public QListWidget {
  Q_OBJECT
 public:
  explicit TPxImageMView(QWidget* parent = nullptr);

  // Lists the folder's image files, sorted by name, replacing what was shown.
  void FillFromDirectory(const std::string& folder);
  void Clear();
  int ImageCount() const { return count(); }
  std::string ImageFileName(int index) const;
  // -1 when none is selected.
  int SelectedImage() const { return currentRow(); }
  void SetSelectedImage(int index);
};
