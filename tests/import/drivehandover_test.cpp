// Two real Brackwater processes and a real card: a tmpfs mounted under /media in a private
// mount namespace (nothing outside the test sees it). "Brackwater drive <mount>" started
// while the program runs hands the words over; the running one imports automatically when
// the card's "ImportAutomatically" is on and opens the dialog when it is off.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/inifile.h"
#include "tests/import/import_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The script runs in its own mount namespace: /media becomes an empty tmpfs there, the card
// another tmpfs in it. It prints what is left on the card and whether the first program
// was still running after the uninstaller's word.
constexpr const char* kScript = R"script(set -u
mount -t tmpfs none /media
mkdir /media/CARD
mount -t tmpfs none /media/CARD
mkdir -p /media/CARD/DCIM/100TEST /media/CARD/dcim_not
cp "$PHOTOS"/* /media/CARD/DCIM/100TEST/
"$BIN/Brackwater" & first=$!
for i in $(seq 200); do grep -q '^Handle=[1-9]' "$XDG_CONFIG_HOME/Brackwater/Options.ini" 2>/dev/null && break; sleep 0.1; done
"$BIN/Brackwater" drive /media/CARD
for i in $(seq "$PATIENCE"); do [ "$(ls "$TARGET" 2>/dev/null | wc -l)" -ge 3 ] && break; sleep 0.1; done
sleep 2
"$BIN/Brackwater" setupuninstall
for i in $(seq 50); do kill -0 $first 2>/dev/null || break; sleep 0.1; done
if kill -0 $first 2>/dev/null; then echo "still running"; kill $first; fi
wait $first
echo "card:"; ls /media/CARD/DCIM/100TEST
)script";

struct Outcome {
  int exit_code = -1;
  std::string output;
};

Outcome RunWithCard(bool automatically, const bwtest::TempDir& target) {
  bwtest::TempDir config, runtime, photos;
  fs::permissions(runtime.path(), fs::perms::owner_all);
  for (int i = 1; i <= 3; ++i)
    bwtest::WriteFileBytes(photos.file("IMG_000" + std::to_string(i) + ".JPG"), bwtest::PhotoBytes(40000, unsigned(i)));
  fs::create_directories(config.path() / "Brackwater");
  {
    TIniFile ini(config.file("Brackwater/Options.ini"));
    ini.WriteString("CARD", "DownloadPath", target.path().string());
    ini.WriteString("CARD", "CreateSubfolder", "False");
    ini.WriteString("CARD", "DeleteAfterImport", "True");
    ini.WriteString("CARD", "ImportAutomatically", automatically ? "True" : "False");
    ini.WriteString("Brackwater Options", "CheckUpdatesOnStartup", "False");
  }
  std::ofstream(config.file("card.sh")) << kScript;
  const std::string command =
      "env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=" + bwtest::Quote(config.path().string()) +
      " XDG_RUNTIME_DIR=" + bwtest::Quote(runtime.path().string()) + " PHOTOS=" + bwtest::Quote(photos.path().string()) +
      " TARGET=" + bwtest::Quote(target.path().string()) + " PATIENCE=" + (automatically ? "300" : "20") + " BIN=" + bwtest::Quote(BW_BINARY_DIR) +
      " timeout 90 unshare -m --propagation private sh " + bwtest::Quote(config.file("card.sh"));
  const bwtest::CommandResult result = bwtest::Run(command, true);
  return {result.exit_code, result.out};
}

TEST(DriveHandOver, TheRunningProgramImportsACardThatImportsAutomatically) {
  bwtest::TempDir target;
  const Outcome outcome = RunWithCard(true, target);
  ASSERT_EQ(outcome.exit_code, 0) << outcome.output;
  EXPECT_EQ(bwtest::FilesBelow(target.path()),
            std::vector<std::string>({"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"}));
  EXPECT_EQ(bwtest::ReadFileBytes(target.file("IMG_0002.JPG")), bwtest::PhotoBytes(40000, 2));
  // Deleted from the card after the import; the program closed on the uninstaller's word.
  EXPECT_NE(outcome.output.find("card:\n"), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.substr(outcome.output.find("card:\n") + 6), "") << outcome.output;
  EXPECT_EQ(outcome.output.find("still running"), std::string::npos) << outcome.output;
}

TEST(DriveHandOver, TheRunningProgramOpensTheDialogForACardThatDoesNot) {
  bwtest::TempDir target;
  const Outcome outcome = RunWithCard(false, target);
  ASSERT_EQ(outcome.exit_code, 0) << outcome.output;
  EXPECT_TRUE(bwtest::FilesBelow(target.path()).empty());
  // The modal import dialog holds the program: it does not take the uninstaller's word.
  EXPECT_NE(outcome.output.find("still running"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("IMG_0001.JPG\nIMG_0002.JPG\nIMG_0003.JPG"), std::string::npos) << outcome.output;
}

}  // namespace
