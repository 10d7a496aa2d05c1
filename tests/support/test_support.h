// Helpers shared by the test suites: scratch folders, running reference tools, reading files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <cstdint>
#include <vector>

namespace bwtest {

// A fresh folder under the test scratch area, removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

struct CommandResult {
  int exit_code = -1;
  std::string out;  // standard output; standard error is merged in when asked
};

// Runs a shell command line; stdout captured (stderr too when merge_stderr).
CommandResult Run(const std::string& command, bool merge_stderr = false);
// Quotes a text for the shell.
std::string Quote(const std::string& text);
// A case's description as part of a test's name: letters and digits kept, the rest '_'.
std::string TestNamePart(const std::string& text);
// True when an executable is found on the PATH (or is an existing absolute path).
bool HaveTool(const std::string& name);
// The reference tools are installed by scripts/deps, which scripts/test runs: a test that
// needs one that is missing fails and names it, instead of passing without having looked.
testing::AssertionResult ToolsInstalled(std::initializer_list<std::string> tools);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFileText(const std::string& path, const std::string& text);

// Sets an environment variable for a scope and puts back what was there before.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_, saved_;
  bool had_ = false;
};

// The real ImageMagick (a stand-in may shadow `convert` on the PATH).
inline const char* kConvert = "/usr/bin/convert";

}  // namespace bwtest
