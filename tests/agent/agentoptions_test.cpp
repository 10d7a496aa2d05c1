/*
 * Checks the agent's option and autostart functions against real files in a temporary
 * configuration folder, which the fixture puts in XDG_CONFIG_HOME for the length of each test.
 * Values written through the agent's functions are read back through TIniFile, and a TIniFile
 * opened before an agent write plays the main program running beside it. The autostart entry is
 * judged from outside, by desktop-file-validate and a Python reader of its Exec line.
 */
#include "agent/agentoptions.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/core/inifile.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// One backslash of the path stands as four in the file: the first substitution leaves two, the
// last leaves one. A failed assert prints no path, so the comparison with the expected path fails
// too.
constexpr const char* kReadExec = R"script(
import re, sys
line = [l for l in open(sys.argv[1]) if l.startswith("Exec=")][0][5:].rstrip("\n")
line = re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1)), line)
line = line.replace("%%", "%")
assert line.startswith('"') and line.endswith('"')
print(re.sub(r'\\(["`$\\])', lambda m: m.group(1), line[1:-1]), end="")
)script";

class AgentOptions : public ::testing::Test {
 protected:
  AgentOptions() {
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = getenv("XDG_CONFIG_HOME")) saved_ = old;
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    fs::create_directories(config_.path() / "Brackwater");
  }
  ~AgentOptions() override { setenv("XDG_CONFIG_HOME", saved_.c_str(), 1); }
  std::string Ini() const { return config_.file("Brackwater/Options.ini"); }

  bwtest::TempDir config_;
  std::string saved_;
};

TEST_F(AgentOptions, KeysLiveInTheAgentsSectionAndReadAsTheMainProgramReadsThem) {
  EXPECT_TRUE(WriteAgentOption("Options.ini", "", "DetectFlash", "True"));
  EXPECT_TRUE(WriteAgentOption("Options.ini", "Other", "Key", "v"));
  // An empty section name means "Agent Options"; reading through a separate TIniFile shows the
  // value has already reached the disk.
  EXPECT_EQ(TIniFile(Ini()).ReadString("Agent Options", "DetectFlash", ""), "True");
  EXPECT_EQ(ReadAgentOption("Options.ini", "", "DetectFlash", "x"), "True");
  EXPECT_EQ(ReadAgentOption("Options.ini", "Other", "Key", "x"), "v");
  EXPECT_EQ(ReadAgentOption("Options.ini", "", "Missing", "fallback"), "fallback");

  // Read with a default of true, so just FALSE and 0 have to turn the answer; numbers other than 0
  // and unknown words stay true.
  const std::pair<const char*, bool> texts[] = {{"True", true}, {"FALSE", false}, {"true", true}, {"1", true},
                                                {"0", false},   {"2", true},      {"junk", true}};
  for (const auto& [text, value] : texts) {
    WriteAgentOption("Options.ini", "", "Autorun", text);
    EXPECT_EQ(ReadAgentBool("Autorun", true), value) << text;
  }
  EXPECT_FALSE(ReadAgentBool("NeverWritten", false));
}

TEST_F(AgentOptions, NeitherProgramRewritesTheOthersSections) {
  // The main program has its settings file open from its start and writes at its end; the
  // agent writes in between.
  TIniFile main_program(Ini());
  main_program.WriteString("Brackwater Options", "LastFolder", "/home/u/Bilder");
  main_program.UpdateFile();
  // Opened before DetectCamera is written, so its UpdateFile must keep a key that was not in the
  // file when it was opened.
  TIniFile main_program_later(Ini());
  WriteAgentBool("DetectCamera", true);
  main_program_later.WriteString("Brackwater Options", "Handle", "0");
  main_program_later.WriteString("EOS_DIGITAL", "DownloadPath", "/home/u/Bilder");
  ASSERT_TRUE(main_program_later.UpdateFile());
  WriteAgentBool("DetectFlash", false);

  const TIniFile file(Ini());
  EXPECT_EQ(file.ReadString("Agent Options", "DetectCamera", ""), "True");
  EXPECT_EQ(file.ReadString("Agent Options", "DetectFlash", ""), "False");
  EXPECT_EQ(file.ReadString("Brackwater Options", "LastFolder", ""), "/home/u/Bilder");
  EXPECT_EQ(file.ReadString("Brackwater Options", "Handle", ""), "0");
  EXPECT_EQ(file.ReadString("EOS_DIGITAL", "DownloadPath", ""), "/home/u/Bilder");
}

TEST_F(AgentOptions, TheAutostartEntryIsValidForAnyProgramPathAndGoesAway) {
  ASSERT_TRUE(bwtest::HaveTool("desktop-file-validate")) << "scripts/deps installs desktop-file-utils";
  const std::string paths[] = {"/opt/brackwater/BrackwaterAgent", "/home/u/my programs/BrackwaterAgent",
                               "/home/u/\"odd\" $dir%/back\\slash/BrackwaterAgent"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    std::string reason;
    ASSERT_TRUE(SetAutorun(true, kAutorunName, path, reason)) << reason;
    EXPECT_EQ(AutostartFileName(), config_.file("autostart/BrackwaterAgent.desktop"));
    const bwtest::CommandResult check = bwtest::Run("desktop-file-validate " + bwtest::Quote(AutostartFileName()), true);
    EXPECT_EQ(check.exit_code, 0) << check.out;
    // The validator can print warnings and still exit with 0, so its output must be empty as well.
    EXPECT_EQ(check.out, "");
    // The Exec line read back by the desktop's rules (string escapes, then the quoting)
    // gives the one path.
    const bwtest::CommandResult exec = bwtest::Run("python3 -c " + bwtest::Quote(kReadExec) + " " +
                                                   bwtest::Quote(AutostartFileName()));
    EXPECT_EQ(exec.out, path);
  }
  std::string reason;
  // The entry was last written for the third path, yet it must go when the first is given: removal
  // does not depend on the path.
  ASSERT_TRUE(SetAutorun(false, kAutorunName, paths[0], reason)) << reason;
  EXPECT_FALSE(fs::exists(AutostartFileName()));
  // Removing what is not there is no failure.
  EXPECT_TRUE(SetAutorun(false, kAutorunName, paths[0], reason)) << reason;
}

}  // namespace
