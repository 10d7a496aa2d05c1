/*
 * Turns a picture's path into a file URI and offers it to one desktop mechanism after another
 * until one succeeds. SetWallpaper chooses the order from XDG_CURRENT_DESKTOP and walks a list of
 * functions with the same signature. Each of them starts a command line tool through Run, which
 * blocks the calling thread until the tool ends or its time is up.
 */
#include "platform/os/wallpaper.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <vector>

#include "platform/core/exception.h"

namespace {

// Applies to the start and to the finish separately, so one command can hold the caller for longer
// than this.
constexpr int kCommandTimeoutMs = 15000;

struct TCommand {
  QString Program;
  QStringList Arguments;
};

// Answers whether the program exists and ended successfully.
bool Run(const TCommand& command) {
  if (QStandardPaths::findExecutable(command.Program).isEmpty()) return false;
  QProcess process;
  process.start(command.Program, command.Arguments);
  if (!process.waitForStarted(kCommandTimeoutMs)) return false;
  if (!process.waitForFinished(kCommandTimeoutMs)) {
    process.kill();
    // Waits for the killed process to end, so that the QProcess is not destroyed while it still
    // runs.
    process.waitForFinished();
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Backslashes are doubled first; in the other order the backslash added before a quote would be
// doubled too, and the quote would end the string early.
QString JsString(const QString& text) {
  QString escaped = text;
  escaped.replace('\\', "\\\\").replace('\'', "\\'");
  return "'" + escaped + "'";
}

bool SetOnPlasma(const QString& uri) {
  const QString script =
      "for (const d of desktops()) { d.wallpaperPlugin = 'org.kde.image'; "
      "d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General']; "
      "d.writeConfig('Image', " + JsString(uri) + "); }";
  // --print-reply makes dbus-send wait for the answer, so its exit code shows whether a Plasma
  // shell took the script.
  return Run({"dbus-send", {"--session", "--type=method_call", "--print-reply", "--dest=org.kde.plasmashell",
                            "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript", "string:" + script}});
}

bool SetOnGnome(const QString& uri) {
  // This key alone decides the result; the outcome of the dark one below is ignored.
  if (!Run({"gsettings", {"set", "org.gnome.desktop.background", "picture-uri", uri}})) return false;
  // Newer GNOME keeps a second picture for its dark style; older ones lack the key.
  Run({"gsettings", {"set", "org.gnome.desktop.background", "picture-uri-dark", uri}});
  return true;
}

bool SetThroughPortal(const QString& uri) {
  return Run({"gdbus", {"call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
                        "/org/freedesktop/portal/desktop", "--method",
                        "org.freedesktop.portal.Wallpaper.SetWallpaperURI", "", uri,
                        "{'show-preview': <false>, 'set-on': <'background'>}"}});
}

}  // namespace

void SetWallpaper(const std::string& file_name) {
  const QFileInfo file(QString::fromStdString(file_name));
  if (!file.isFile())
    throw Exception("Cannot set the wallpaper: the file \"" + file_name + "\" does not exist.");
  const QString uri = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
  const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper();
  std::vector<bool (*)(const QString&)> attempts;
  // gsettings can succeed wherever the GNOME schema is installed, even if another desktop draws
  // the background, so on KDE Plasma has to come first.
  if (desktop.contains("KDE")) attempts = {SetOnPlasma, SetOnGnome, SetThroughPortal};
  else attempts = {SetOnGnome, SetOnPlasma, SetThroughPortal};
  for (auto attempt : attempts)
    if (attempt(uri)) return;
  throw Exception(
      "Cannot set the wallpaper: the desktop did not accept it (tried the GNOME settings, "
      "KDE Plasma and the desktop portal).");
}
