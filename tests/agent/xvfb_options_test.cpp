// The agent on a real X server with a notification area: its icon sits in the tray, a
// click opens its menu, "Options" shows the window, and a screenshot of it is left in the
// build's artifacts folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kScript = R"script(set -u
unset QT_QPA_PLATFORM
trayer --edge top --align right --widthtype request --height 32 --SetDockType true & tray=$!
sleep 1
"$AGENT" & agent=$!
icon=""
for i in $(seq 300); do
  icon=$(xwininfo -root -tree | grep '("BrackwaterAgent" "BrackwaterAgent")' | grep -oE '[0-9]+x[0-9]+\+[0-9]+\+[0-9]+ +\+[0-9]+\+[0-9]+' | head -1)
  [ -n "$icon" ] && break
  sleep 0.1
done
echo "icon: $icon"
x=$(echo "$icon" | sed -E 's/.* \+([0-9]+)\+([0-9]+)$/\1/')
y=$(echo "$icon" | sed -E 's/.* \+([0-9]+)\+([0-9]+)$/\2/')
# On a loaded machine the menu may not be up when the keys arrive: try again, a little
# slower each time, until the window shows.
for try in 1 2 3 4 5; do
  xdotool mousemove $((x + 8)) $((y + 8)) click 1
  sleep $try
  xdotool key Down Return
  for i in $(seq 50); do xwininfo -root -tree | grep -q '"Options' && break 2; sleep 0.1; done
  xdotool key Escape
done
sleep 0.5
xwininfo -root -tree > "$TREE"
import -window root "$SHOT"
kill $agent $tray
wait $agent
)script";

std::string ReadAll(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(XvfbAgentOptions, TheTrayMenuOpensTheOptionsWindow) {
  for (const char* tool : {"xvfb-run", "xwininfo", "/usr/bin/import", "trayer", "xdotool"})
    ASSERT_TRUE(bwtest::HaveTool(tool)) << tool << ": scripts/deps installs it";
  bwtest::TempDir config, runtime;
  fs::permissions(runtime.path(), fs::perms::owner_all);
  const std::string artifacts = BW_BINARY_DIR "/artifacts";
  fs::create_directories(artifacts);
  const std::string shot = artifacts + "/agent-options-xvfb.png";
  fs::remove(shot);
  std::ofstream(config.file("run.sh")) << kScript;
  const std::string command = "env XDG_CONFIG_HOME=" + bwtest::Quote(config.path().string()) +
                              " XDG_RUNTIME_DIR=" + bwtest::Quote(runtime.path().string()) +
                              " AGENT=" + bwtest::Quote(BW_BINARY_DIR "/BrackwaterAgent") +
                              " TREE=" + bwtest::Quote(config.file("tree.txt")) + " SHOT=" + bwtest::Quote(shot) +
                              " timeout 120 xvfb-run -a -s '-screen 0 800x600x24' bash " +
                              bwtest::Quote(config.file("run.sh"));
  const bwtest::CommandResult result = bwtest::Run(command, true);
  EXPECT_NE(result.out.find("icon: "), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("icon: \n"), std::string::npos) << "no tray icon: " << result.out;
  const std::string windows = ReadAll(config.file("tree.txt"));
  EXPECT_NE(windows.find("\"Options"), std::string::npos) << windows;
  ASSERT_TRUE(fs::exists(shot)) << result.out;
  EXPECT_GT(fs::file_size(shot), 1000u);
}

}  // namespace
