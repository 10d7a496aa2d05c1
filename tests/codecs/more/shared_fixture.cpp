/*
 * Runs a caller's command to fill a fixture folder, either a temporary directory of the object or,
 * with BW_TEST_SCRATCH set, one shared between processes that take turns through a file lock.
 */
#include "tests/codecs/more/shared_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace bwtest {

namespace fs = std::filesystem;

SharedToolFixture::SharedToolFixture(const std::string& name,
                                     const std::function<std::string(const std::string& folder)>& make) {
  const char* scratch = std::getenv("BW_TEST_SCRATCH");
  if (!scratch) {
    own_ = std::make_unique<TempDir>();
    folder_ = own_->path().string();
    made_ = Run(make(folder_)).exit_code == 0;
    return;
  }
  folder_ = (fs::path(scratch) / ("shared-" + name)).string();
  std::error_code ec;
  fs::create_directories(folder_, ec);
  const int lock = ::open((folder_ + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  const std::string done = file(".made");
  if (fs::exists(done, ec)) {
    made_ = true;
  } else if (Run(make(folder_)).exit_code == 0) {
    // Written only after success, so a failed run leaves no marker and the next process runs the
    // command again.
    WriteFileText(done, "");
    made_ = true;
  }
  if (lock >= 0) ::close(lock);
}

}  // namespace bwtest
