// What the update server says: the page to show after asking it whether a newer version
// exists. Blocking; runs on the update-check thread.
#pragma once

#include <string>

class TOptions;

// The server's version answer as a number: surrounding blanks and line breaks are dropped,
// and "." or "," is the decimal separator whatever the user's locale.
bool ParseVersionAnswer(const std::string& answer, double& version);

// Counts a first start (clearing FirstStart once the server took it), then asks for the
// version and answers the full-update page when the server's is newer than ours, else the
// no-update page; every failure answers the no-update page.
std::string DecideUpdatePage(TOptions& options);

// A silent check shows only news; a check the user asked for shows its page in any case.
bool ShouldShowUpdatePage(bool silent, const std::string& page);
