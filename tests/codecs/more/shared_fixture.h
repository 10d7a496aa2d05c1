// Tool-made fixtures shared by every test of a suite. The tests run one process each, so
// a fixture kept in memory would be made again by every test: instead it is made once per
// test run in a folder of the run's scratch area, under a lock, and later processes find
// it there. Without a scratch area (a test binary run by hand) the folder is the
// process's own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tests/support/test_support.h"

namespace bwtest {

class SharedToolFixture {
 public:
  // make(folder) returns the shell command that fills the folder; it runs once.
  SharedToolFixture(const std::string& name, const std::function<std::string(const std::string& folder)>& make);
  // Whether the command succeeded.
  bool Made() const { return made_; }
  std::string file(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::unique_ptr<TempDir> own_;
  std::string folder_;
  bool made_ = false;
};

}  // namespace bwtest
