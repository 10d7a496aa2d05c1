// The question a batch asks about files already where its outputs go: its text, and the
// example of a name of its own it gives, which is the name "Keep both" then writes.
#include "batch/saveexisting.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/options.h"
#include "tests/app/config_folder.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(ExistingOutputsQuestion, NamesTheFolderAndTheFirstFiles) {
  EXPECT_EQ(ExistingOutputsQuestion({"/out/a.jpg"}, "/out/a (2).jpg"),
            "A new file would replace a file already in \"/out\":\n\n    a.jpg\n\n"
            "Replace it, or keep both and save the new file under a name of its own (such as \"a (2).jpg\")?");
  std::vector<std::string> many;
  for (int i = 0; i < 12; ++i) many.push_back("/out/p" + std::to_string(i) + ".png");
  const std::string text = ExistingOutputsQuestion(many, "/out/p0 (2).png");
  EXPECT_EQ(text.rfind("12 new files would replace files already in \"/out\":", 0), 0u) << text;
  EXPECT_NE(text.find("\n    p9.png\n    ... and 2 more\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("p10.png"), std::string::npos) << text;
  EXPECT_NE(text.find("Replace them, or keep both and save the new files"), std::string::npos) << text;
}

// Files in the way, some of them left by an earlier "Keep both": the question's example is
// the name the first new file really gets, as the batch's own plan names it.
TEST(ExistingOutputsQuestion, TheExampleIsTheNameKeepBothWrites) {
  const struct {
    const char* what;
    std::vector<const char*> on_disk;  // beside the sources in "in", and in "out"
    std::vector<const char*> sources;
    bool into_own_folder;
    bool convert_to_jpeg;
    const char* example;    // in the question
    const char* first_kept;  // the first new file's name when both are kept
  } cases[] = {
      {"into the photos' own folder, a (2) there from before", {"in/a.jpg", "in/a (2).jpg"}, {"in/a.jpg"}, true,
       false, "a (3).jpg", "a (3).jpg"},
      {"two outputs meeting, both numbers taken", {"in/a.jpg", "in/a.png", "out/a.jpg", "out/a (2).jpg"},
       {"in/a.jpg", "in/a.png"}, false, true, "a (3).jpg", "a (3).jpg"},
      {"a plain file in the way", {"in/b.png", "out/b.png"}, {"in/b.png"}, false, false, "b (2).png", "b (2).png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bwtest::ConfigFolder config;
    bwtest::TempDir dir;
    fs::create_directories(dir.path() / "in");
    fs::create_directories(dir.path() / "out");
    for (const char* name : c.on_disk) bwtest::WriteFileText(dir.file(name), name);
    std::vector<std::string> files;
    for (const char* name : c.sources) files.push_back(dir.file(name));
    TOptions* o = TOptions::GetOptions();
    o->SetReplaceOriginalImages(false);
    o->SetConvertImages(c.convert_to_jpeg);
    o->SetSavingFormat(ifJpeg);
    o->SetSaveImagesFolder(dir.file(c.into_own_folder ? "in" : "out"));
    QString asked;
    TExistingOutputs existing = eoReplace;
    ASSERT_TRUE(AskAboutExistingOutputs(files, false,
                                        [&](const QString& text) {
                                          asked = text;
                                          return raKeepBoth;
                                        },
                                        existing));
    EXPECT_EQ(existing, eoKeepBoth);
    EXPECT_TRUE(asked.endsWith(QString("(such as \"%1\")?").arg(c.example))) << asked.toStdString();
    const std::vector<TSaveJob> jobs = PlanSaveJobs(files, *o, false, existing);
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(fs::path(jobs.front().Output).filename().string(), c.first_kept);
  }
}

}  // namespace
