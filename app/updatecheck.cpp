/*
 * Turns the update server's answers into the address of one page to show.
 */
#include "app/updatecheck.h"

#include "app/options.h"
#include "app/updateserver.h"
#include "app/version.h"
#include "platform/core/text.h"
#include "platform/os/httpget.h"

bool ParseVersionAnswer(const std::string& answer, double& version) {
  return TryStrToFloat(Trim(answer), version);
}

std::string DecideUpdatePage(TOptions& options) {
  const std::string no_updates = UpdateUrl(kNoUpdatesPage);
  if (UpdateServer().empty()) return no_updates;
  // The flag becomes the opposite of the request's success, so a failed count leaves it set for
  // the next check.
  if (options.FirstStart()) options.SetFirstStart(!HttpGet(UpdateUrl(kCounterPage)).Ok);
  const THttpResult answer = HttpGet(UpdateUrl(kVersionInfoPage));
  double version;
  if (!answer.Ok || !ParseVersionAnswer(answer.Body, version)) return no_updates;
  // The comparison is strict: an equal version is no news.
  return version > kProgramVersion ? UpdateUrl(kFullUpdatePage) : no_updates;
}

// With no server both addresses are empty and so equal, which keeps a silent check quiet.
bool ShouldShowUpdatePage(bool silent, const std::string& page) {
  return !silent || page != UpdateUrl(kNoUpdatesPage);
}
