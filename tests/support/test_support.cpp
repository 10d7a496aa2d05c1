/*
 * Gives the tests scratch folders, shell commands, byte-wise file access and temporary environment
 * settings. The tool checks go through Run, which hands its line to the shell as it stands, so
 * names with special characters need Quote first. TempDir and ScopedEnvironment undo their effect
 * in the destructor, which ties folder and variable to a scope.
 */
#include "tests/support/test_support.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <sys/wait.h>

namespace bwtest {

namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* scratch = std::getenv("BW_TEST_SCRATCH");
  fs::path base = scratch ? fs::path(scratch) : fs::temp_directory_path();
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / ("bwtest-" + std::to_string(rd()));
    std::error_code ec;
    // Answers false for a folder that already exists, so a name taken by another process leads to
    // a new draw instead of a shared folder.
    if (fs::create_directories(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a scratch folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

CommandResult Run(const std::string& command, bool merge_stderr) {
  CommandResult result;
  std::string line = merge_stderr ? command + " 2>&1" : command;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 65536> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) result.out.append(buf.data(), n);
  int status = pclose(pipe);
  // A shell ended by a signal has no exit code and gives -1, the same as a pipe that could not be
  // opened.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string Quote(const std::string& text) {
  std::string q = "'";
  for (char c : text) {
    // Nothing can be escaped inside single quotes, so the quoted part is closed, an escaped quote
    // added and a new part opened: it's becomes 'it'\''s'.
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

std::string TestNamePart(const std::string& text) {
  std::string name;
  for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

bool HaveTool(const std::string& name) {
  if (!name.empty() && name[0] == '/') return fs::exists(name);
  return Run("command -v " + Quote(name) + " >/dev/null 2>&1").exit_code == 0;
}

testing::AssertionResult ToolsInstalled(std::initializer_list<std::string> tools) {
  std::string missing;
  for (const std::string& tool : tools)
    if (!HaveTool(tool)) missing += (missing.empty() ? "" : ", ") + tool;
  if (missing.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "reference tools missing: " << missing
                                     << " (scripts/deps installs them; run the tests through scripts/test)";
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteFileText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
  // The old value is copied before setenv, which may invalidate the pointer. had_ tells an unset
  // variable, removed again at the end, from an empty one, set back to empty.
  if (const char* old = std::getenv(name)) {
    had_ = true;
    saved_ = old;
  }
  setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (had_) setenv(name_.c_str(), saved_.c_str(), 1);
  else unsetenv(name_.c_str());
}

}  // namespace bwtest
