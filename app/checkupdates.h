// The update check on its own thread: it asks the server, then shows the answer page in
// the update window on the GUI thread. It frees itself when it ends.
#pragma once

#include <string>

#include "platform/core/thread.h"

class TCheckUpdates : public TThread {
 public:
  // Starts at once. A silent check (at program start) shows nothing unless there is news.
  explicit TCheckUpdates(bool silent);

  std::string PageURL;
  bool SMode;

 protected:
  void Execute() override;

 private:
  void ShowResult();
};
