// The helper processes the program keeps for isolated calls (isolated_call.h): started as
// clean processes, each serving one call at a time, handed to whichever thread calls next.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/core/isolated_protocol.h"

// One helper process: the program's end of the socket to it and the block it shares.
class TIsolatedHelperProcess {
 public:
  ~TIsolatedHelperProcess();
  TIsolatedHelperProcess(const TIsolatedHelperProcess&) = delete;
  TIsolatedHelperProcess& operator=(const TIsolatedHelperProcess&) = delete;

  // Starts the program at path; nullptr with errno in error when it cannot be.
  static std::unique_ptr<TIsolatedHelperProcess> Start(const std::string& path, int& error);

  int Socket() const { return socket_; }
  isolated_protocol::TControl& Control() const { return *control_; }
  // Kills the helper and waits for its end; answers the signal that ended it, 0 if unknown.
  int End();

 private:
  TIsolatedHelperProcess() = default;
  pid_t pid_ = -1;
  int socket_ = -1;
  isolated_protocol::TControl* control_ = nullptr;
  bool ended_ = false;
};

// A helper for the program at path: an idle one, or one started now (nullptr with errno in
// error when none can be).
std::unique_ptr<TIsolatedHelperProcess> TakeIsolatedHelper(const std::string& path, int& error);
// Back for the next call; beyond the few kept idle it is ended.
void GiveBackIsolatedHelper(const std::string& path, std::unique_ptr<TIsolatedHelperProcess> helper);
