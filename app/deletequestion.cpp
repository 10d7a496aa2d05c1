/*
 * Words the question before a delete, finds out through TrashAvailable whether the trash can take
 * the items, and turns the reply into a TDeleteAnswer. The asking itself is done by functions the
 * caller passes in, so no dialog is built here. DeleteAsAnswered carries the answer out without
 * asking again.
 */
#include "app/deletequestion.h"

#include <algorithm>
#include <filesystem>

#include "app/options.h"
#include "platform/os/trash.h"

namespace {

QString Quoted(const std::string& path) {
  return "\"" + QString::fromStdString(std::filesystem::path(path).filename().string()) + "\"";
}

QString Files(int count) { return count == 1 ? QString("1 file") : QString("%1 files").arg(count); }

}  // namespace

QString DeleteFilesQuestion(const std::vector<std::string>& files, bool for_good) {
  if (files.size() == 1)
    return for_good ? Quoted(files[0]) + " cannot go to the trash here. Delete it for good?"
                    : "Move " + Quoted(files[0]) + " to the trash?";
  const int count = int(files.size());
  return for_good ? QString("These %1 files cannot go to the trash here. Delete them for good?").arg(count)
                  : QString("Move these %1 files to the trash?").arg(count);
}

QString DeleteFolderQuestion(const std::string& folder, int file_count, bool for_good) {
  const QString what = "folder " + Quoted(folder) + " with " + Files(file_count) + " in it";
  return for_good ? "The " + what + " cannot go to the trash here. Delete it for good?"
                  : "Move the " + what + " to the trash?";
}

TDeleteAnswer AskBeforeDeletingFiles(const std::vector<std::string>& files,
                                     const std::function<bool(const QString&, bool&)>& ask_to_trash,
                                     const std::function<bool(const QString&)>& ask_for_good) {
  // all_of is true for an empty list, so without this line the question would be about 0 files.
  if (files.empty()) return TDeleteAnswer::Cancel;
  // One file without a trash decides for the whole list: if 1 of 3 has none, all three are asked
  // about, and answered for, as a delete for good.
  const bool for_good = !std::all_of(files.begin(), files.end(), TrashAvailable);
  if (for_good) return ask_for_good(DeleteFilesQuestion(files, true)) ? TDeleteAnswer::ForGood : TDeleteAnswer::Cancel;
  TOptions* options = TOptions::GetOptions();
  if (!options->DeleteConfirmed()) {
    bool dont_ask = false;
    if (!ask_to_trash(DeleteFilesQuestion(files, false), dont_ask)) return TDeleteAnswer::Cancel;
    // Reached only after a yes, so a box ticked along with a no is not stored.
    options->SetDeleteConfirmed(dont_ask);
  }
  return TDeleteAnswer::ToTrash;
}

TDeleteAnswer AskBeforeDeletingFolder(const std::string& folder, const std::function<bool(const QString&)>& ask) {
  // The stored "do not ask again" setting is not consulted, so a folder is asked about each time.
  const bool for_good = !TrashAvailable(folder);
  if (!ask(DeleteFolderQuestion(folder, CountFilesIn(folder), for_good))) return TDeleteAnswer::Cancel;
  return for_good ? TDeleteAnswer::ForGood : TDeleteAnswer::ToTrash;
}

bool DeleteAsAnswered(const std::string& path, TDeleteAnswer answer) {
  switch (answer) {
    case TDeleteAnswer::ToTrash: return MoveToTrash(path);
    case TDeleteAnswer::ForGood: return DeleteForGood(path);
    case TDeleteAnswer::Cancel: break;
  }
  // Cancel ends here with nothing touched.
  return false;
}
