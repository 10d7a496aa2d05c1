/*
 * Looks up one of three folder numbers among Qt's writable standard locations and returns its path
 * without trailing slashes.
 */
#include "platform/os/userfolders.h"

#include <QStandardPaths>

namespace {

// The size check keeps the root folder whole: "/home/u//" becomes "/home/u", but "/" stays "/".
std::string WithoutTrailingDelimiter(QString path) {
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  return path.toStdString();
}

}  // namespace

std::string GetSpecialFolder(int csidl) {
  QStandardPaths::StandardLocation location;
  switch (csidl) {
    case CSIDL_DESKTOP: location = QStandardPaths::DesktopLocation; break;
    // Settings belong in $XDG_CONFIG_HOME (default ~/.config), which this location follows.
    case CSIDL_APPDATA: location = QStandardPaths::GenericConfigLocation; break;
    case CSIDL_MYPICTURES: location = QStandardPaths::PicturesLocation; break;
    default: return {};
  }
  return WithoutTrailingDelimiter(QStandardPaths::writableLocation(location));
}
