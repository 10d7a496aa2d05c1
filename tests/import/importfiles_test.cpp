/*
 * Case tables and one staged run check the helpers that settle what an import takes and where it
 * goes. Three plain functions are fed from tables: which names are videos, what is left of a
 * device's file name, and how the target folder and its failure text are put together.
 * TImportTargets keeps state between calls, so its test alternates TargetFor and Written as a
 * running import would, with real files in a temporary folder.
 */
#include "import/importfiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace {

TEST(ImportFiles, VideosAreKnownByTheirExtensionInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"MVI_0001.MOV", true}, {"clip.mp4", true}, {"a.Avi", true}, {"b.MPG", true}, {"IMG_0001.JPG", false},
      {"mov", false},         {"x.mpeg", false},  {"x.mov.jpg", false}, {"", false}};
  for (const auto& [name, video] : cases) EXPECT_EQ(IsVideoFileName(name), video) << name;
}

TEST(ImportFiles, OnlyAPlainFileNameIsTakenFromADevice) {
  // Both kinds of slash cut the name. When the last part is empty, "." or "..", the result is
  // empty, so "a/.." gives "" and not "a".
  const std::pair<const char*, const char*> cases[] = {
      {"IMG_0001.JPG", "IMG_0001.JPG"}, {"../x.jpg", "x.jpg"}, {"a/b.jpg", "b.jpg"}, {"..\\..\\c.jpg", "c.jpg"},
      {"/etc/passwd", "passwd"},        {"", ""},             {"..", ""},         {"a/..", ""},
      {"dir/", ""},                     {".", ""}};
  for (const auto& [name, plain] : cases) EXPECT_EQ(PlainFileName(name), plain) << name;
}

TEST(ImportFiles, TheFolderIsThePathAndTheSubfolderWhenAsked) {
  struct Case {
    std::string path, subfolder;
    bool create;
    std::string folder;
  };
  const Case cases[] = {{"/p", "2015.07.05", true, "/p/2015.07.05"},
                        {"/p/", "Trip", true, "/p/Trip"},
                        {"/p", "Trip", false, "/p"}};
  for (const Case& c : cases) {
    TDeviceOptions options;
    options.DownloadPath = c.path;
    options.SubfolderName = c.subfolder;
    options.CreateSubfolder = c.create;
    EXPECT_EQ(ImportFolder(options), c.folder);
    // The failure text names the subfolder even when CreateSubfolder is off: the third case has
    // folder "/p" but text ending in "/p/Trip".
    EXPECT_EQ(FolderFailureText(options), "Cant create directory with such name!\r/p/" + c.subfolder);
  }
}

TEST(ImportFiles, TargetsAskForOldFilesAndNeverOverwriteThisRunsPhotos) {
  bwtest::TempDir dir;
  bwtest::WriteFileText(dir.file("old.jpg"), "old");
  // This file is on disk but was not written by this run, so the search for a free name passes
  // over (2) and lands on (3).
  bwtest::WriteFileText(dir.file("IMG_0001 (2).JPG"), "an earlier import's second copy");
  std::vector<std::string> asked;
  bool answer = true;
  // The lambda reads answer by reference, so changing it later changes the reply. Leaving
  // dont_show_again false makes the second request for old.jpg ask again.
  TImportTargets targets(dir.path().string(), [&](const std::string& text, bool& dont_show_again) {
    asked.push_back(text);
    dont_show_again = false;
    return answer;
  });
  EXPECT_EQ(targets.TargetFor("IMG_0001.JPG"), dir.file("IMG_0001.JPG"));
  bwtest::WriteFileText(dir.file("IMG_0001.JPG"), "first");
  targets.Written(dir.file("IMG_0001.JPG"));
  // The same name again from another folder: the first free name, no question.
  EXPECT_EQ(targets.TargetFor("IMG_0001.JPG"), dir.file("IMG_0001 (3).JPG"));
  targets.Written(dir.file("IMG_0001 (3).JPG"));
  EXPECT_EQ(targets.TargetFor("IMG_0001.JPG"), dir.file("IMG_0001 (4).JPG"));
  EXPECT_TRUE(asked.empty());

  EXPECT_EQ(targets.TargetFor("old.jpg"), dir.file("old.jpg"));
  answer = false;
  // A refused overwrite is told by an empty path.
  EXPECT_EQ(targets.TargetFor("old.jpg"), "");
  EXPECT_EQ(asked, std::vector<std::string>(2, "File old.jpg already exists. Do you want to overwrite it?"));
}

}  // namespace
