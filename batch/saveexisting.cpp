/*
 * Finds the files that a planned batch would overwrite and settles with one question what becomes
 * of them. AskAboutExistingOutputs gets the list, has KeptBothName work out a sample of the new
 * names, and puts the text from ExistingOutputsQuestion to the user through Ask. The caller gets
 * the choice in Existing and may go on only when the result is true.
 */
#include "batch/saveexisting.h"

#include <filesystem>

#include "app/options.h"

namespace fs = std::filesystem;

bool AskAboutExistingOutputs(const std::vector<std::string>& Files, bool ApplyAll, const TAskExistingOutputs& Ask,
                             TExistingOutputs& Existing) {
  // Set before any return, so Existing holds a value on every path; only the answer raReplace
  // changes it.
  Existing = eoKeepBoth;
  const TOptions& settings = *TOptions::GetOptions();
  const std::vector<std::string> existing = ExistingOutputs(Files, settings, ApplyAll);
  if (existing.empty()) return true;
  // Nobody to ask: nothing already there is replaced.
  if (!Ask) return true;
  const std::string question =
      ExistingOutputsQuestion(existing, KeptBothName(Files, settings, ApplyAll, existing.front()));
  switch (Ask(QString::fromStdString(question))) {
    case raReplace: Existing = eoReplace; return true;
    case raKeepBoth: return true;
    case raCancel: break;
  }
  return false;
}

std::string KeptBothName(const std::vector<std::string>& Files, const TOptions& Settings, bool ApplyAll,
                         const std::string& InTheWay) {
  // Both plans take the files in the same order and drop the same repeats: the job that
  // would replace the file is the one that keeps it under another name.
  const std::vector<TSaveJob> replacing = PlanSaveJobs(Files, Settings, ApplyAll, eoReplace);
  const std::vector<TSaveJob> keeping = PlanSaveJobs(Files, Settings, ApplyAll, eoKeepBoth);
  // Jobs are matched by position: when job 2 of the replacing plan writes to InTheWay, job 2 of
  // the keeping plan holds its other name.
  for (size_t i = 0; i < replacing.size() && i < keeping.size(); ++i)
    if (replacing[i].Output == InTheWay) return keeping[i].Output;
  return {};
}

std::string ExistingOutputsQuestion(const std::vector<std::string>& Existing, const std::string& KeptAs) {
  constexpr size_t kNamed = 10;
  // The folder is taken from the first file alone and stands for the whole list.
  const std::string folder = Existing.empty() ? std::string() : fs::path(Existing.front()).parent_path().string();
  std::string text = Existing.size() == 1 ? "A new file would replace a file already in"
                                          : std::to_string(Existing.size()) + " new files would replace files already in";
  text += " \"" + folder + "\":\n";
  for (size_t i = 0; i < Existing.size() && i < kNamed; ++i) text += "\n    " + fs::path(Existing[i]).filename().string();
  // Twelve files give ten names and then "... and 2 more"; ten files give no such line.
  if (Existing.size() > kNamed) text += "\n    ... and " + std::to_string(Existing.size() - kNamed) + " more";
  text += Existing.size() == 1 ? "\n\nReplace it, or keep both and save the new file under a name of its own"
                               : "\n\nReplace them, or keep both and save the new files under names of their own";
  if (!KeptAs.empty()) text += " (such as \"" + fs::path(KeptAs).filename().string() + "\")";
  text += "?";
  return text;
}
