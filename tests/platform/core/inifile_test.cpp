/*
 * Checks how TIniFile reads, changes and saves a text file of sections and keys. Most tests write
 * through an object in an inner scope, let that scope end, and then look at the file itself or
 * open it with a new object. That order matters, because the file is judged only once the writing
 * object is gone. Each test works in its own temporary folder, so none depends on another.
 */
#include "platform/core/inifile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_support.h"

namespace {

// Returns the raw bytes as text, so that comparisons also cover line endings and blank lines.
std::string ContentsOf(const std::string& path) {
  const auto bytes = bwtest::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(TIniFile, WritesTheExactTextForm) {
  bwtest::TempDir dir;
  const std::string name = dir.file("Options.ini");
  {
    TIniFile ini(name);
    ini.WriteString("Brackwater Options", "LastFolder", "/home/u/Pictures");
    ini.WriteBool("Brackwater Options", "ReplaceOriginal", false);
    ini.WriteBool("Brackwater Options", "ConvertImages", true);
    ini.WriteInteger("Brackwater Options", "CacheSize", -50);
    ini.WriteFloat("Agent Options", "Scale", 0.25);
  }
  EXPECT_EQ(ContentsOf(name),
            "[Brackwater Options]\n"
            "LastFolder=/home/u/Pictures\n"
            "ReplaceOriginal=False\n"
            "ConvertImages=True\n"
            "CacheSize=-50\n"
            "\n"
            "[Agent Options]\n"
            "Scale=0.25\n");
}

TEST(TIniFile, ReadsNamesInAnyCaseAndBooleansAsWordsOrNumbers) {
  bwtest::TempDir dir;
  const std::string name = dir.file("x.ini");
  // The sample mixes a comment, CRLF endings, blanks around names and values, a hexadecimal number
  // ($1F is 31) and a decimal comma (2,5 is 2.5).
  bwtest::WriteFileText(name,
                        "; comment\r\n[Main]\r\n  a = TRUE \r\nb=false\r\nc=0\r\nd=-3\r\ne=maybe\r\nf=$1F\r\n"
                        "g=2,5\r\nh=\r\n");
  TIniFile ini(name);
  struct Case { const char* key; bool def; bool expected; };
  // Any number but zero counts as true, so -3 does. The word "maybe" is neither a boolean nor a
  // number; it is tried with both defaults to show that the default comes back.
  for (Case c : {Case{"A", false, true}, {"b", true, false}, {"C", true, false}, {"d", false, true},
                 {"e", true, true}, {"e", false, false}, {"missing", true, true}})
    EXPECT_EQ(ini.ReadBool("MAIN", c.key, c.def), c.expected) << c.key;
  EXPECT_EQ(ini.ReadInteger("main", "f", 0), 31);
  EXPECT_EQ(ini.ReadInteger("main", "e", 7), 7);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("main", "g", 0), 2.5);
  EXPECT_EQ(ini.ReadString("main", "h", "def"), "") << "a present empty value is not the default";
  EXPECT_EQ(ini.ReadString("other", "a", "def"), "def");
  EXPECT_EQ(ini.ReadSection("Main"), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
  EXPECT_TRUE(ini.ValueExists("main", "H"));
  EXPECT_FALSE(ini.SectionExists("Agent Options"));
}

TEST(TIniFile, RewritesOnlyWhatChanged) {
  bwtest::TempDir dir;
  const std::string name = dir.file("Options.ini");
  const std::string before =
      "; kept\r\n[Brackwater Options]\r\nHandle=123\r\nWWidth = 1040\r\n\r\n[Agent Options]\r\nRunAtStartup=True\r\n";
  bwtest::WriteFileText(name, before);
  {
    TIniFile ini(name);
    // The key is found despite its case, and its line takes the new spelling, "handle=0", while
    // the section header keeps the old one. New goes after the section's last key, before the
    // blank line. Camera is added at the end, and the added lines use the file's CRLF.
    ini.WriteInteger("brackwater options", "handle", 0);
    ini.WriteString("Brackwater Options", "New", "v");
    ini.WriteString("Camera", "DeleteAfterImport", "False");
  }
  EXPECT_EQ(ContentsOf(name),
            "; kept\r\n[Brackwater Options]\r\nhandle=0\r\nWWidth = 1040\r\nNew=v\r\n\r\n[Agent Options]\r\n"
            "RunAtStartup=True\r\n\r\n[Camera]\r\nDeleteAfterImport=False\r\n");
  struct stat st_before, st_after;
  ASSERT_EQ(stat(name.c_str(), &st_before), 0);
  { TIniFile untouched(name); }
  ASSERT_EQ(stat(name.c_str(), &st_after), 0);
  // A file put in place of the old one would have another inode number, so equal numbers show that
  // no replacement took place.
  EXPECT_EQ(st_before.st_ino, st_after.st_ino) << "an object that changed nothing writes nothing";
}

TEST(TIniFile, EraseAndDeleteAndEmptySectionNames) {
  bwtest::TempDir dir;
  const std::string name = dir.file("d.ini");
  {
    TIniFile ini(name);
    ini.WriteString("", "DownloadPath", "/media/x/");  // a card without a volume label
    ini.WriteString("Gone", "k", "1");
    ini.WriteString("Keep", "k", "1");
    ini.WriteString("Keep", "drop", "1");
  }
  {
    TIniFile ini(name);
    EXPECT_EQ(ini.ReadString("", "DownloadPath", "?"), "/media/x/");
    ini.EraseSection("gone");
    ini.DeleteKey("keep", "DROP");
    // Asked before the object ends: an erased section is gone from its own view at once.
    EXPECT_FALSE(ini.SectionExists("Gone"));
  }
  TIniFile ini(name);
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"", "Keep"}));
  EXPECT_EQ(ini.ReadSectionValues("Keep"), (std::vector<std::string>{"k=1"}));
}

TEST(TIniFile, LineBreaksInValuesCannotInjectKeys) {
  bwtest::TempDir dir;
  // The temporary object ends with this statement, so the file is complete before the next one
  // opens it. Each line break in the value becomes a space; kept as it was, "[Evil]" would stand
  // on its own line and be read as a section.
  const std::string name = dir.file("n.ini");
  { TIniFile(name).WriteString("S", "LastFolder", "/tmp/a\n[Evil]\nx=1"); }
  TIniFile ini(name);
  EXPECT_FALSE(ini.SectionExists("Evil"));
  EXPECT_EQ(ini.ReadString("S", "LastFolder", ""), "/tmp/a [Evil] x=1");
}

TEST(TIniFile, AFileThatCannotBeWrittenAnswersFalseAndKeepsTheChanges) {
  bwtest::TempDir dir;
  // The folder is not created, so saving has nowhere to put the file, yet the value must stay
  // readable from the object.
  TIniFile ini(dir.file("missing-folder/Options.ini"));
  ini.WriteInteger("Brackwater Options", "Handle", 5);
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_EQ(ini.ReadInteger("Brackwater Options", "Handle", 0), 5);
}

// The main program and the agent write their own sections of one file at the same time;
// every write of each must survive.
TEST(TIniFile, TwoProcessesWritingTheirOwnSectionsLoseNothing) {
  bwtest::TempDir dir;
  const std::string name = dir.file("Options.ini");
  constexpr int kRounds = 150;
  auto write_rounds = [&](const char* section) {
    for (int i = 0; i < kRounds; ++i) {
      // A new object in each round makes the two processes open and save the file in turns. A save
      // that put back everything as it was first read would drop keys the other process had added
      // since.
      TIniFile ini(name);
      ini.WriteInteger(section, "Key" + std::to_string(i), i);
      ini.WriteInteger(section, "Last", i);
    }
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    write_rounds("Agent Options");
    // Leaves without returning from the test body, which would run the destructor of dir and carry
    // on with the test run in the child.
    _exit(0);
  }
  write_rounds("Brackwater Options");
  int status = 0;
  // The child must have ended before the file is read, or its last rounds could still be missing.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  TIniFile ini(name);
  for (const char* section : {"Agent Options", "Brackwater Options"}) {
    // Each section holds Key0 to Key149 and Last, which makes 151 names.
    EXPECT_EQ(ini.ReadSection(section).size(), size_t(kRounds + 1)) << section;
    EXPECT_EQ(ini.ReadInteger(section, "Last", -1), kRounds - 1) << section;
    for (int i = 0; i < kRounds; ++i) EXPECT_EQ(ini.ReadInteger(section, "Key" + std::to_string(i), -1), i);
  }
}

TEST(TIniFile, ALinkedFileStaysALink) {
  bwtest::TempDir dir;
  const std::string real = dir.file("real.ini");
  const std::string link = dir.file("Options.ini");
  bwtest::WriteFileText(real, "[A]\nx=1\n");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  { TIniFile(link).WriteString("A", "y", "2"); }
  struct stat st;
  // lstat describes the link itself; stat would follow it and report the real file. Saving by
  // renaming a new file over the link's name would fail here and leave real.ini without y.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ContentsOf(real), "[A]\nx=1\ny=2\n");
}
