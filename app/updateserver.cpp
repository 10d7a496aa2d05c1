/*
 * Works out the server's address afresh on each call and builds page addresses from it.
 */
#include "app/updateserver.h"

#include <cstdlib>

std::string UpdateServer() {
  const char* configured = std::getenv(kUpdateServerVariable);
  // A variable that is set but empty counts as unset.
  std::string server = configured && *configured ? configured : kUpdateServerAddress;
  while (!server.empty() && server.back() == '/') server.pop_back();
  return server;
}

std::string UpdateUrl(const std::string& page) {
  const std::string server = UpdateServer();
  return server.empty() ? std::string() : server + page;
}
