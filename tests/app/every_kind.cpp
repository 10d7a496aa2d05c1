/*
 * Turns each table entry into one ImageMagick command, run in table order, and stops at the first
 * that fails, naming its file.
 */
#include "tests/app/every_kind.h"

#include <filesystem>

#include "tests/support/test_support.h"

namespace bwtest {

testing::AssertionResult MakeEveryKind(const std::string& folder) {
  std::filesystem::create_directories(folder);
  for (const MadeImage& file : kEveryKind) {
    std::string make = file.make;
    std::string out = (std::filesystem::path(folder) / file.name).string();
    // GIF87 is asked for by the output's coder prefix.
    if (make.find("-format GIF87") != std::string::npos) {
      // The cut drops everything from the option on, so it must stay last in its entry: "-size
      // 64x48 gradient:green-yellow" remains.
      make = make.substr(0, make.find(" -format GIF87"));
      out = "GIF87:" + out;
    }
    if (Run(std::string(kConvert) + " " + make + " " + Quote(out)).exit_code != 0)
      return testing::AssertionFailure() << "ImageMagick did not make " << file.name;
  }
  return testing::AssertionSuccess();
}

}  // namespace bwtest
