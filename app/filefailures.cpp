/*
 * Joins the failures of a batch into one text and hands it to a callback, which decides how the
 * user sees it.
 */
#include "app/filefailures.h"

#include <QString>

std::string FileFailuresMessage(const std::string& Heading, const std::vector<TFileFailure>& Failures) {
  std::string text = Heading;
  // The line break leads each entry, so none trails the last.
  for (const TFileFailure& failure : Failures) text += "\n" + failure.FileName + ": " + failure.Reason;
  return text;
}

void ReportFileFailures(const std::function<void(const QString& text)>& Show, const std::string& Heading,
                        const std::vector<TFileFailure>& Failures) {
  if (!Failures.empty() && Show) Show(QString::fromStdString(FileFailuresMessage(Heading, Failures)));
}
