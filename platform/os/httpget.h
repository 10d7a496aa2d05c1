// A blocking HTTP GET that follows redirects, for worker threads: it runs its own event
// loop, so it needs no GUI thread.
#pragma once

#include <string>

struct THttpResult {
  bool Ok = false;      // a 2xx answer arrived
  int Status = 0;       // the final HTTP status, 0 when no answer came
  std::string Body;     // the final answer's body
  std::string Error;    // what went wrong, for the caller's own use
};

THttpResult HttpGet(const std::string& url, int timeout_ms = 15000);
