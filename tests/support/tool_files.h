// Files that reference tools make once for a whole test run. ctest runs every suite in a
// process of its own, and suites of several test binaries ask for the same files, so they
// live in the run's scratch area (BW_TEST_SCRATCH), made by the first process that asks for
// them while the others wait; without a scratch area they live in a private folder as long
// as the set.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

namespace bwtest {

struct ToolCommand {
  std::string name;     // the file's name in the folder
  std::string command;  // %s stands for the file's quoted path; runs in the folder
};

struct ToolInput {
  std::string name;
  std::string text;
};

class ToolFileSet {
 public:
  // The inputs are written into the folder before the commands run, in order.
  explicit ToolFileSet(const std::vector<ToolCommand>& commands, const std::vector<ToolInput>& inputs = {});
  // False when any command failed; failure() then names it.
  bool made() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  void Make(const std::vector<ToolCommand>& commands, const std::vector<ToolInput>& inputs);

  std::unique_ptr<TempDir> own_;
  std::filesystem::path dir_;
  std::string failure_;
};

// A test suite whose tool-made files are made once: Suite names them with a static
// Commands() and, when it has inputs, a static Inputs(). Base is the GoogleTest fixture
// (::testing::Test, or ::testing::TestWithParam<...> for a table of cases).
template <class Suite, class Base = ::testing::Test>
class ToolFileSuite : public Base {
 protected:
  static void SetUpTestSuite() { files_ = new ToolFileSet(Suite::Commands(), Suite::Inputs()); }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }
  static std::vector<ToolInput> Inputs() { return {}; }
  static const ToolFileSet& Files() { return *files_; }

 private:
  static inline ToolFileSet* files_ = nullptr;
};

}  // namespace bwtest
