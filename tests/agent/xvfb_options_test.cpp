// The agent on a real X server, with a notification area and without one: its icon sits in
// the tray and a click opens its menu; without a tray its Options window shows at start; a
// second start brings the running agent's window up either way. Screenshots are left in the
// build's artifacts folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "agent/agentoptions.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;

namespace {

// What every run shares. No session bus: a notification area offered over D-Bus by the
// desktop the tests run on must not count, only the tray program started here. Whether a
// notification area is there is asked as the agent's toolkit asks it: the owner of the
// tray's selection.
constexpr const char* kCommon = R"script(set -u
unset QT_QPA_PLATFORM
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/no-session-bus"
tray_owned() {
  python3 - <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
display = x.XOpenDisplay(None)
sys.exit(0 if display and x.XGetSelectionOwner(display, x.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0)) else 1)
PY
}
start_tray() {
  trayer --edge top --align right --widthtype request --height 32 --SetDockType true & tray=$!
  for i in $(seq 100); do tray_owned && break; sleep 0.1; done
}
options_window() { xdotool search --onlyvisible --name '^Options' 2>/dev/null | head -1; }
state() { [ -n "$(options_window)" ] && echo shown || echo hidden; }
wait_for() { for i in $(seq 200); do [ "$(state)" = "$1" ] && return 0; sleep 0.1; done; return 1; }
)script";

constexpr const char* kTrayMenuScript = R"script(
start_tray
"$AGENT" & agent=$!
# The icon counts once the tray has taken it in: until then it stands in the screen's corner,
# where a click finds nothing.
icon=""
for i in $(seq 300); do
  found=$(xwininfo -root -tree | grep '("BrackwaterAgent" "BrackwaterAgent")' | grep -oE '[0-9]+x[0-9]+\+[0-9]+\+[0-9]+ +\+[0-9]+\+[0-9]+' | head -1)
  case "$found" in "" | *" +0+0") ;; *) icon=$found; break ;; esac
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

// The agent's start with or without a tray, Apply where its window shows, then a second
// start; what is seen after each step goes to the log, a screenshot after the first start
// and after the second.
constexpr const char* kSecondStartScript = R"script(
[ "$TRAY" = yes ] && start_tray
echo "notification area: $(tray_owned && echo yes || echo no)" >> "$LOG"
"$AGENT" & agent=$!
for i in $(seq 300); do [ -S "$SOCKET" ] && break; sleep 0.1; done
# The window is shown before the agent listens: without a tray it is up by now or soon, with
# one it stays hidden.
if [ "$TRAY" = yes ]; then sleep 1; else wait_for shown; fi
echo "at start: $(state)" >> "$LOG"
sleep 0.3
import -window root "$SHOT_START"
window=$(options_window)
if [ -n "$window" ]; then
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # Apply sits in the window's lower right corner.
  xdotool mousemove --window "$window" $((WIDTH - 40)) $((HEIGHT - 20)) click 1
  wait_for hidden
  echo "after Apply: $(state)" >> "$LOG"
fi
timeout 30 "$AGENT"
echo "second start ended: $?" >> "$LOG"
wait_for shown
echo "after the second start: $(state)" >> "$LOG"
echo "first agent: $(kill -0 $agent 2>/dev/null && echo running || echo ended)" >> "$LOG"
sleep 0.3
import -window root "$SHOT_SECOND"
kill $agent ${tray:-}
wait $agent
)script";

std::string ReadAll(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Artifact(const std::string& name) {
  const std::string artifacts = BW_BINARY_DIR "/artifacts";
  fs::create_directories(artifacts);
  const std::string shot = artifacts + "/" + name;
  fs::remove(shot);
  return shot;
}

class XvfbAgentOptions : public ::testing::Test {
 protected:
  XvfbAgentOptions() { fs::permissions(runtime_.path(), fs::perms::owner_all); }

  // Runs the script under a new X server with the agent's folders and these variables.
  bwtest::CommandResult RunUnderXvfb(const std::string& script,
                                     const std::vector<std::pair<std::string, std::string>>& variables) {
    std::ofstream(config_.file("run.sh")) << kCommon << script;
    std::string command = "env XDG_CONFIG_HOME=" + bwtest::Quote(config_.path().string()) +
                          " XDG_RUNTIME_DIR=" + bwtest::Quote(runtime_.path().string()) +
                          " AGENT=" + bwtest::Quote(BW_BINARY_DIR "/BrackwaterAgent");
    for (const auto& [name, value] : variables) command += " " + name + "=" + bwtest::Quote(value);
    command += " timeout 180 " + bwtest::UnderXvfb("800x600x24") + "bash " + bwtest::Quote(config_.file("run.sh"));
    return bwtest::Run(command, true);
  }

  bwtest::TempDir config_, runtime_;
};

TEST_F(XvfbAgentOptions, TheTrayMenuOpensTheOptionsWindow) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"Xvfb", "xwininfo", "/usr/bin/import", "trayer", "xdotool", "python3"}));
  const std::string shot = Artifact("agent-options-xvfb.png");
  const bwtest::CommandResult result =
      RunUnderXvfb(kTrayMenuScript, {{"TREE", config_.file("tree.txt")}, {"SHOT", shot}});
  EXPECT_NE(result.out.find("icon: "), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("icon: \n"), std::string::npos) << "no tray icon: " << result.out;
  const std::string windows = ReadAll(config_.file("tree.txt"));
  EXPECT_NE(windows.find("\"Options"), std::string::npos) << windows;
  ASSERT_TRUE(fs::exists(shot)) << result.out;
  EXPECT_GT(fs::file_size(shot), 1000u);
}

TEST_F(XvfbAgentOptions, ASecondStartBringsUpTheRunningAgentsWindowWhichWithoutATrayShowsAtStart) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"Xvfb", "xwininfo", "/usr/bin/import", "trayer", "xdotool", "python3"}));
  const struct {
    const char* tray;
    const char* shots;
    const char* log;
  } cases[] = {
      {"no", "agent-no-tray",
       "notification area: no\nat start: shown\nafter Apply: hidden\nsecond start ended: 0\n"
       "after the second start: shown\nfirst agent: running\n"},
      {"yes", "agent-tray",
       "notification area: yes\nat start: hidden\nsecond start ended: 0\n"
       "after the second start: shown\nfirst agent: running\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("tray: ") + c.tray);
    const std::string log = config_.file(std::string("log-") + c.tray + ".txt");
    const std::string shot_start = Artifact(std::string(c.shots) + "-at-start-xvfb.png");
    const std::string shot_second = Artifact(std::string(c.shots) + "-second-start-xvfb.png");
    const bwtest::CommandResult result =
        RunUnderXvfb(kSecondStartScript, {{"TRAY", c.tray},
                                          {"LOG", log},
                                          {"SOCKET", (runtime_.path() / kAgentChannel).string()},
                                          {"SHOT_START", shot_start},
                                          {"SHOT_SECOND", shot_second}});
    EXPECT_EQ(ReadAll(log), c.log) << result.out;
    for (const std::string& shot : {shot_start, shot_second}) {
      ASSERT_TRUE(fs::exists(shot)) << shot << "\n" << result.out;
      EXPECT_GT(fs::file_size(shot), 1000u) << shot;
    }
  }
}

}  // namespace
