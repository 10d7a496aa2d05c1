#include "ui/thumbnail_disk_cache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr char kPrefix[] = "brackwater-thumbnails-";

// A folder younger than this may belong to a process that made it and has not locked it yet.
constexpr qint64 kYoungSeconds = 60;

int LockFolder(const QString& path, bool wait) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  while (flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    if (errno == EINTR) continue;
    ::close(fd);
    return -1;
  }
  return fd;
}

void RemoveAbandonedCaches() {
  const QDateTime young = QDateTime::currentDateTime().addSecs(-kYoungSeconds);
  const QFileInfoList folders =
      QDir::temp().entryInfoList({QString(kPrefix) + "*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  for (const QFileInfo& folder : folders) {
    if (!folder.isWritable() || folder.lastModified() > young) continue;
    const int fd = LockFolder(folder.absoluteFilePath(), false);
    if (fd < 0) continue;  // its process lives
    QDir(folder.absoluteFilePath()).removeRecursively();
    ::close(fd);
  }
}

// The pattern of a new folder's name, once the abandoned folders are gone.
QString NewFolderPattern() {
  RemoveAbandonedCaches();
  return QDir::temp().filePath(QString(kPrefix) + "XXXXXX");
}

}  // namespace

TThumbnailDiskCache::TThumbnailDiskCache() : dir_(NewFolderPattern()) {
  if (dir_.isValid()) lock_ = LockFolder(dir_.path(), true);
}

TThumbnailDiskCache::~TThumbnailDiskCache() {
  // The folder goes first, while it is still held.
  dir_.remove();
  if (lock_ >= 0) ::close(lock_);
}
