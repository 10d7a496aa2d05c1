/*
 * Lets several processes share one folder of generated files per set of commands and inputs. The
 * folder's name carries a hash of that set, a lock file beside it makes the processes take turns,
 * and a marker file written last says that the work is over and holds the failure text, empty on
 * success. Later processes take the outcome from the marker and run nothing.
 */
#include "tool_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

namespace bwtest {

namespace fs = std::filesystem;

namespace {

// Holds an exclusive lock on a file while it lives.
class FileLock {
 public:
  explicit FileLock(const fs::path& path) : fd_(::open(path.c_str(), O_CREAT | O_RDWR, 0644)) {
    // Waits for the present holder; closing the descriptor releases the lock, which the system
    // also does when a process dies.
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

std::string KeyOf(const std::vector<ToolCommand>& commands, const std::vector<ToolInput>& inputs) {
  std::string all;
  // The zero bytes keep the fields apart: "ab" with "c" would otherwise hash like "a" with "bc".
  for (const ToolCommand& c : commands) all += c.name + '\0' + c.command + '\0';
  for (const ToolInput& i : inputs) all += i.name + '\0' + i.text + '\0';
  char key[17];
  std::snprintf(key, sizeof key, "%016zx", std::hash<std::string>{}(all));
  return key;
}

}  // namespace

ToolFileSet::ToolFileSet(const std::vector<ToolCommand>& commands, const std::vector<ToolInput>& inputs) {
  const char* scratch = std::getenv("BW_TEST_SCRATCH");
  if (!scratch) {
    own_ = std::make_unique<TempDir>();
    dir_ = own_->path();
    Make(commands, inputs);
    return;
  }
  dir_ = fs::path(scratch) / ("toolfiles-" + KeyOf(commands, inputs));
  const fs::path done = dir_.string() + ".made";
  FileLock lock(dir_.string() + ".lock");
  if (fs::exists(done)) {
    std::ifstream in(done);
    failure_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return;
  }
  std::error_code ec;
  // A folder without its marker comes from a run that did not finish, so it is made afresh.
  fs::remove_all(dir_, ec);
  fs::create_directories(dir_);
  Make(commands, inputs);
  std::ofstream(done) << failure_;
}

void ToolFileSet::Make(const std::vector<ToolCommand>& commands, const std::vector<ToolInput>& inputs) {
  for (const ToolInput& input : inputs) WriteFileText(path(input.name), input.text);
  std::string script = "cd " + Quote(dir_.string()) + " || exit 1\n";
  for (const ToolCommand& c : commands) {
    std::string line = c.command;
    for (size_t at = line.find("%s"); at != std::string::npos; at = line.find("%s", at))
      line.replace(at, 2, Quote(path(c.name)));
    // The name of the first command that fails is the script's output.
    script += "( " + line + " ) >/dev/null || { echo " + Quote(c.name) + "; exit 1; }\n";
  }
  const CommandResult r = Run(script);
  // A failure without output still needs a text, because made() takes an empty failure_ for
  // success.
  if (r.exit_code != 0) failure_ = r.out.empty() ? "the tool script" : r.out;
}

}  // namespace bwtest
