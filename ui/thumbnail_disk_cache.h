// The folder in which a thumbnail grid keeps the thumbnails it no longer holds in memory:
// made in the system's temporary folder and removed when the grid lets it go. A process that
// was killed cannot remove its own, so each one holds a lock on its folder while it lives,
// and every new one first removes the folders that no living process holds.
#pragma once

#include <QString>
#include <QTemporaryDir>

class TThumbnailDiskCache {
 public:
  TThumbnailDiskCache();
  ~TThumbnailDiskCache();
  TThumbnailDiskCache(const TThumbnailDiskCache&) = delete;
  TThumbnailDiskCache& operator=(const TThumbnailDiskCache&) = delete;

  // False when no folder could be made.
  bool IsValid() const { return dir_.isValid(); }
  QString FilePath(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
  int lock_ = -1;
};
