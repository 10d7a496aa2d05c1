// The files an operation on many files could not handle, each with its reason, and the one
// message the user gets about them when the operation ends: batch saves and turns alike.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QString;

struct TFileFailure {
  std::string FileName;
  std::string Reason;
  bool operator==(const TFileFailure&) const = default;
};

// Heading, then a line for each file: its name and why it failed.
std::string FileFailuresMessage(const std::string& Heading, const std::vector<TFileFailure>& Failures);

// Shows that message through Show when any file failed and there is a Show.
void ReportFileFailures(const std::function<void(const QString& text)>& Show, const std::string& Heading,
                        const std::vector<TFileFailure>& Failures);
