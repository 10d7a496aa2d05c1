/*
 * Carries a worker's reports, questions and messages to the GUI thread through Synchronize,
 * skipping calls the job does not have.
 */
#include "import/importjob.h"

#include "platform/core/thread.h"

void SynchronizeReport(const TImportJob& job) {
  if (job.Report) Synchronize(job.Report);
}

TOverwriteQuestion SynchronizedQuestion(const TImportJob& job) {
  // Holds the job by reference, so the job must outlive the returned question. Without an
  // AskOverwrite call the answer is no, and the existing file is kept.
  return [&job](const std::string& text, bool& dont_show_again) {
    bool ok = false;
    Synchronize([&] { ok = job.AskOverwrite && job.AskOverwrite(text, dont_show_again); });
    return ok;
  };
}

void SynchronizedMessage(const TImportJob& job, const std::string& text) {
  if (job.ShowMessage) Synchronize([&] { job.ShowMessage(text); });
}

void ReportNotImported(const TImportJob& job, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string text = "The import did not finish for " + std::to_string(lines.size()) + " photo(s):";
  for (const std::string& line : lines) text += "\n" + line;
  SynchronizedMessage(job, text);
}
