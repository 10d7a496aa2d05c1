/*
 * Checks the file name helpers against tables of names and expected answers. The name tests pass
 * plain strings and create no files; only the size test writes real ones, in a temporary folder,
 * because size is read from disk.
 */
#include "app/filenames.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace {

// A TIFF is editable by either of its extensions: the same writer serves both.
TEST(FileNames, EditableFilesAreTheSevenExtensionsInAnyCase) {
  // The extension is taken from the last path component, so the dot in "/p.jpg/noext" does not
  // count.
  const std::pair<const char*, bool> cases[] = {
      {"/p/a.jpg", true},  {"/p/A.JPG", true},    {"/p/a.jpeg", true}, {"/p/a.tiff", true},
      {"/p/a.Gif", true},  {"/p/a.png", true},    {"/p/a.psd", true},  {"/p/a.tif", true},
      {"/p/a.TIF", true},  {"/p/a.bmp", false},   {"/p.jpg/noext", false}, {"", false},
  };
  for (const auto& [name, editable] : cases) EXPECT_EQ(IsEditableFile(name), editable) << name;
}

TEST(FileNames, AllFilesEditableNeedsEveryOne) {
  // An empty list passes, as no file in it fails.
  EXPECT_TRUE(AllFilesEditable({}));
  EXPECT_TRUE(AllFilesEditable({"a.jpg", "b.PNG"}));
  EXPECT_TRUE(AllFilesEditable({"a.jpg", "b.tif"}));
  EXPECT_FALSE(AllFilesEditable({"a.jpg", "b.bmp"}));
}

TEST(FileNames, VideoFilesAreRecognised) {
  // The flag is inverted: true means not a video. An empty name gives false, yet "noext" gives
  // true.
  const std::pair<const char*, bool> cases[] = {
      {"", false}, {"clip.MPG", false}, {"clip.avi", false}, {"clip.mp4", false},
      {"clip.Mov", false}, {"photo.jpg", true}, {"clip.mkv", true}, {"noext", true},
  };
  for (const auto& [name, not_video] : cases) EXPECT_EQ(IsNotVideoFile(name), not_video) << name;
}

TEST(FileNames, ValidNamesHoldNoneOfTheNineCharacters) {
  // An empty name is refused too, though it holds none of the nine characters.
  const std::pair<const char*, bool> cases[] = {
      {"", false},          {"a:b", false},        {"a\"b", false},         {"a*b", false},
      {"a/b", false},       {"a<b", false},        {"a>b", false},          {"a?b", false},
      {"a\\b", false},      {"a|b", false},        {"my photos", true},     {"Urlaub \u00e9t\u00e9 \u65e5", true},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(IsValidFileName(name), valid) << name;
}

TEST(FileNames, NameWithoutExtensionDropsOnlyTheFinalExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/p/holiday.jpg", "holiday"},
      {"/p/x.jpgs.jpg", "x.jpgs"},  // the extension text also occurs earlier
      {"/p/archive.tar.gz", "archive.tar"},
      {"/p.d/noext", "noext"},
      {"plain.bwt", "plain"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(ExtractNameWithoutExt(name), expected) << name;
}

TEST(FileNames, LargeFilesStartAtSevenMebibytes) {
  bwtest::TempDir dir;
  // 7 * 1024 * 1024 is 7340032, and that exact size already counts as large; one byte less does
  // not.
  const struct {
    const char* name;
    std::uintmax_t size;
    bool large;
  } cases[] = {{"below.jpg", 7340031, false}, {"at.jpg", 7340032, true}, {"empty.jpg", 0, false}};
  for (const auto& c : cases) {
    bwtest::WriteFileText(dir.file(c.name), "");
    // Resizing sets the length without writing seven mebibytes of data from the test.
    std::filesystem::resize_file(dir.file(c.name), c.size);
    EXPECT_EQ(GetFileSize(dir.file(c.name)), Int64(c.size));
    EXPECT_EQ(IsLargeFile(dir.file(c.name)), c.large) << c.name;
  }
  // A missing file and a folder both report size 0 instead of an error, so 0 does not prove an
  // empty file.
  EXPECT_EQ(GetFileSize(dir.file("missing.jpg")), 0);
  EXPECT_FALSE(IsLargeFile(dir.file("missing.jpg")));
  EXPECT_EQ(GetFileSize(dir.path().string()), 0);
}

}  // namespace
