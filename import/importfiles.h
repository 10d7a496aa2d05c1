// What the camera download and the card copy share: where the photos go, which files are
// left out, and the decision for each target name (ask before overwriting, never overwrite
// a photo this same import brought in).
#pragma once

#include <functional>
#include <set>
#include <string>

#include "app/imptypes.h"

// Videos are not imported: ".mpg", ".avi", ".mp4" and ".mov" in any letter case.
bool IsVideoFileName(const std::string& name);

// The last part of a name a device gives for a photo; empty when nothing plain is left
// ("", ".", ".."), so a name like "../x" or "a/b" never leads out of the download folder.
std::string PlainFileName(const std::string& name);

// The download path, and with CreateSubfolder the subfolder below it.
std::string ImportFolder(const TDeviceOptions& options);

// Creates the import folder with its missing parents. False when it could not be made.
bool CreateImportFolder(const TDeviceOptions& options);

// The message when the import folder cannot be made: the download path and the subfolder
// name, also when no subfolder was asked for.
std::string FolderFailureText(const TDeviceOptions& options);

// The overwrite question, asked on the GUI thread; answers OK, and dont_show_again tells
// whether "Do not display this message again" was ticked when it closed. The box's state
// when it opens is the asker's business.
using TOverwriteQuestion = std::function<bool(const std::string& text, bool& dont_show_again)>;

std::string OverwriteQuestionText(const std::string& file_name);

class TImportTargets {
 public:
  // ask runs on the calling (worker) thread and must itself reach the GUI thread.
  TImportTargets(std::string folder, TOverwriteQuestion ask);

  // Where to write the photo named file_name, or empty to leave it. A free name is taken as
  // it is. A name held by a file from before this import is overwritten only when the user
  // agrees (once "Do not display this message again" is ticked, the last answer stands). A
  // name held by a photo this import wrote (two folders of a card both holding IMG_0001.JPG)
  // is never overwritten and needs no question: the photo gets the first free name of the
  // form "IMG_0001 (2).JPG".
  std::string TargetFor(const std::string& file_name);
  // The photo now lies whole at target.
  void Written(const std::string& target) { written_.insert(target); }

  bool NotShow = false;
  bool OverwriteFile = true;

 private:
  std::string folder_;
  TOverwriteQuestion ask_;
  std::set<std::string> written_;
};
