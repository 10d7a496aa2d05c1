// Where a batch writes each file: over itself, into the save folder, or converted there; and
// a name of its own for every output, however the sources' names meet.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/options.h"
#include "batch/saveoutput.h"
#include "imagebase/registry/file_types.h"
#include "imagebase/params/params.h"
#include "tests/app/config_folder.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// One row of the planning table. The first four settings go into the options or the call, while
// files and outputs are compared in order. A row can expect fewer outputs than files, because a
// file listed twice yields one job.
struct PlanCase {
  const char* name;
  bool replace;
  bool convert;
  TSaveImageFormat format;
  bool apply_all;
  std::vector<std::string> files;
  std::vector<std::string> outputs;
};

class PlanTest : public ::testing::TestWithParam<PlanCase> {
 protected:
  // Being a fixture member, it is built before the test body touches the shared options and
  // destroyed after it.
  bwtest::ConfigFolder config_;
};

// Every option the rows vary is written on each run, so no row depends on what an earlier one left
// in the options object.
TEST_P(PlanTest, GivesEveryFileItsOwnOutput) {
  const PlanCase& c = GetParam();
  TOptions* o = TOptions::GetOptions();
  o->SetSaveImagesFolder("/out");
  o->SetReplaceOriginalImages(c.replace);
  o->SetConvertImages(c.convert);
  o->SetSavingFormat(c.format);
  std::vector<std::string> outputs;
  // Whole lists are compared, so a missing, extra or reordered job fails the row as surely as a
  // wrong path does. The answer about existing files is left at its default here.
  for (const TSaveJob& job : PlanSaveJobs(c.files, *o, c.apply_all)) outputs.push_back(job.Output);
  EXPECT_EQ(outputs, c.outputs);
}

// Names are handed out in source order, with the number before the extension and counting from 2.
// With /out/p.png and /out/p.jpg converted to JPEG, the first wants /out/p.jpg, which is a source,
// and gets p (2).jpg; the second wants its own path, finds (2) taken and gets p (3).jpg. A kept
// format also keeps the spelling .jpeg, while a conversion to JPEG writes .jpg. The lambda turns
// the row names into test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Outputs, PlanTest,
    ::testing::Values(
        PlanCase{"ApplyWritesOverEachSource", false, true, ifPNG, true, {"/a/x.jpg", "/b/x.jpg"}, {"/a/x.jpg", "/b/x.jpg"}},
        PlanCase{"ReplaceWinsOverConverting", true, true, ifPNG, false, {"/a/x.jpg", "/a/y.gif"}, {"/a/x.jpg", "/a/y.gif"}},
        PlanCase{"KeptFormatGoesIntoTheFolder", false, false, ifPNG, false, {"/a/x.jpeg"}, {"/out/x.jpeg"}},
        PlanCase{"ConvertedToPng", false, true, ifPNG, false, {"/a/photo.jpeg"}, {"/out/photo.png"}},
        PlanCase{"ConvertedToTiff", false, true, ifTIFF, false, {"/a/photo.jpeg"}, {"/out/photo.tif"}},
        PlanCase{"ConvertedToGif", false, true, ifGif, false, {"/a/photo.png"}, {"/out/photo.gif"}},
        PlanCase{"ConvertedToPsd", false, true, ifPSD, false, {"/a/photo.png"}, {"/out/photo.psd"}},
        PlanCase{"TwoSourcesOneNameGetNumbered", false, true, ifJpeg, false,
                 {"/a/photo.jpg", "/a/photo.png", "/b/photo.tif"}, {"/out/photo.jpg", "/out/photo (2).jpg", "/out/photo (3).jpg"}},
        PlanCase{"SameNamesFromTwoFoldersKeptInFormat", false, false, ifJpeg, false, {"/a/p.jpg", "/b/p.jpg"},
                 {"/out/p.jpg", "/out/p (2).jpg"}},
        PlanCase{"AFileListedTwiceIsSavedOnce", true, false, ifJpeg, false, {"/a/p.jpg", "/a/../a/p.jpg"}, {"/a/p.jpg"}},
        // The save folder is the sources' folder: the PNG's JPEG must not replace the JPEG
        // that is itself a source of the batch, nor the JPEG its own original.
        PlanCase{"AnOutputNeverFallsOnAnotherSource", false, true, ifJpeg, false, {"/out/p.png", "/out/p.jpg"},
                 {"/out/p (2).jpg", "/out/p (3).jpg"}},
        // Only "replace original images" and a direct Apply write a photo over itself.
        PlanCase{"AnOutputNeverFallsOnItsOwnSource", false, false, ifJpeg, false, {"/out/a.jpg", "/in/b.jpg"},
                 {"/out/a (2).jpg", "/out/b.jpg"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A save folder that already holds files of the outputs' names, some of them the batch's own
// sources: which files the user is asked about, and the outputs each answer gives.
struct ExistingCase {
  const char* name;
  bool replace_originals;
  bool apply_all;
  // Only the planning call receives this answer. The list of files to ask about is computed
  // without it, so asked is the same for both answers.
  TExistingOutputs existing;
  std::vector<std::string> outputs;  // in the folder, in the order of the sources
  std::vector<std::string> asked;    // in the folder
};

// Uses real files in a temporary folder, because the results here depend on which names are
// already taken on disk and not just on the list of sources.
class ExistingOutputsTest : public ::testing::TestWithParam<ExistingCase> {
 protected:
  bwtest::ConfigFolder config_;
  bwtest::TempDir dir_;
};

// Runs the plan and the question on the same sources and options, so that the files the user is
// asked about and the names finally used are checked against each other.
TEST_P(ExistingOutputsTest, AsksAboutFilesInTheWayAndNamesTheOutputsAsAnswered) {
  const ExistingCase& c = GetParam();
  fs::create_directories(dir_.path() / "in");
  fs::create_directories(dir_.path() / "out");
  // The occupied names are chosen to collide: p.png is a plain clash, q.png together with q
  // (2).png forces the numbering past a taken number, and s.png already bears the name its own
  // conversion would get.
  for (const char* name : {"in/p.jpg", "in/q.jpg", "out/p.png", "out/q.png", "out/q (2).png", "out/s.png"})
    bwtest::WriteFileText(dir_.file(name), name);
  const std::vector<std::string> files = {dir_.file("in/p.jpg"), dir_.file("in/q.jpg"), dir_.file("out/s.png")};
  TOptions* o = TOptions::GetOptions();
  o->SetSaveImagesFolder(dir_.file("out"));
  o->SetReplaceOriginalImages(c.replace_originals);
  // Conversion stays on in every row, so in/p.jpg aims at out/p.png. The rows that replace
  // originals or apply directly must ignore it and keep the .jpg paths.
  o->SetConvertImages(true);
  o->SetSavingFormat(ifPNG);
  // Expected names are kept relative in the table because the temporary folder is known only at
  // run time; this puts them under it.
  const auto in_folder = [&](const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(dir_.file(name));
    return paths;
  };
  std::vector<std::string> outputs;
  for (const TSaveJob& job : PlanSaveJobs(files, *o, c.apply_all, c.existing)) outputs.push_back(job.Output);
  EXPECT_EQ(outputs, in_folder(c.outputs));
  // Asked after planning, and out/p.png is still expected in the list under the replace answer, so
  // planning itself must leave the files on disk alone.
  EXPECT_EQ(ExistingOutputs(files, *o, c.apply_all), in_folder(c.asked));
}

// Keeping both gives q the number 3, since q.png and q (2).png exist. Replacing takes p.png and
// q.png as they are, but s.png is a source of the batch, so it becomes s (2).png under either
// answer and is never asked about.
INSTANTIATE_TEST_SUITE_P(
    Existing, ExistingOutputsTest,
    ::testing::Values(
        ExistingCase{"KeepBothTakesFreeNames", false, false, eoKeepBoth,
                     {"out/p (2).png", "out/q (3).png", "out/s (2).png"}, {"out/p.png", "out/q.png"}},
        ExistingCase{"ReplaceTakesTheOthersButNeverASource", false, false, eoReplace,
                     {"out/p.png", "out/q.png", "out/s (2).png"}, {"out/p.png", "out/q.png"}},
        ExistingCase{"ReplacingOriginalsAsksNothing", true, false, eoKeepBoth, {"in/p.jpg", "in/q.jpg", "out/s.png"}, {}},
        ExistingCase{"ADirectApplyAsksNothing", false, true, eoKeepBoth, {"in/p.jpg", "in/q.jpg", "out/s.png"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The saving format stays TIFF throughout, so each result other than ftTIFF shows that the path's
// extension decided.
TEST(SaveOutputFormat, FollowsTheConversionOrTheOutputsExtension) {
  bwtest::ConfigFolder config;
  TOptions* o = TOptions::GetOptions();
  o->SetConvertImages(true);
  o->SetReplaceOriginalImages(false);
  o->SetSavingFormat(ifTIFF);
  EXPECT_EQ(OutputFileType("/out/p.tif", *o, false), ftTIFF);
  EXPECT_EQ(OutputFileType("/a/p.png", *o, true), ftPNG) << "a direct Apply keeps the source's format";
  // Replacing originals overrides the conversion that is still switched on. From here the
  // extension alone counts, in upper or lower case, and a path without one gives ftUnknown.
  o->SetReplaceOriginalImages(true);
  EXPECT_EQ(OutputFileType("/a/p.JPEG", *o, false), ftJPEG);
  EXPECT_EQ(OutputFileType("/a/p.gif", *o, false), ftGIF);
  EXPECT_EQ(OutputFileType("/a/p", *o, false), ftUnknown);
}

TEST(SaveOutputParams, KeptFormatsTakeQuality80AndConversionsTheirOptions) {
  bwtest::ConfigFolder config;
  TOptions* o = TOptions::GetOptions();
  // The values differ from the fixed quality of 80 and from each other, 63 for JPEG against 44 for
  // JPEG inside TIFF, so a mixed-up option shows.
  o->SetJpegQuality(63);
  o->SetJpegSmooth(7);
  o->SetJpegProgressive(true);
  o->SetPNGCompressionLevel(9);
  o->SetPNGFilter(ioPNG_FILTER_SUB);
  o->SetTIFFCompression(ioTIFF_LZW);
  o->SetTIFFJpegCompLevel(44);
  o->SetGIFUseTransparentColor(true);
  // The colour is expected back as a triple of its bytes from high to low: 0x11, 0x22, 0x33.
  o->SetGIFTransparentColor(TColor(0x00112233));
  o->SetReplaceOriginalImages(false);
  o->SetConvertImages(true);

  // One object is filled again and again, so it still holds values from earlier calls; each block
  // therefore checks just the fields of the format it has selected.
  TIOParamsVals p;
  o->SetSavingFormat(ifJpeg);
  SetOutputParams(p, *o, false);
  EXPECT_EQ(p.JPEG_Quality(), 63);
  EXPECT_EQ(p.JPEG_Smooth(), 7);
  EXPECT_TRUE(p.JPEG_Progressive());
  o->SetSavingFormat(ifPNG);
  SetOutputParams(p, *o, false);
  EXPECT_EQ(p.PNG_Compression(), 9);
  EXPECT_EQ(p.PNG_Filter(), ioPNG_FILTER_SUB);
  o->SetSavingFormat(ifTIFF);
  SetOutputParams(p, *o, false);
  EXPECT_EQ(p.TIFF_Compression(), ioTIFF_LZW);
  EXPECT_EQ(p.TIFF_JPEGQuality(), 44);
  o->SetSavingFormat(ifGif);
  SetOutputParams(p, *o, false);
  EXPECT_TRUE(p.GIF_FlagTranspColor());
  EXPECT_EQ(p.GIF_TranspColor(), (TRGB{0x11, 0x22, 0x33}));

  // The JPEG quality option is still 63 and the saving format still GIF, yet 80 is expected:
  // without conversion neither of them decides the quality.
  o->SetConvertImages(false);
  SetOutputParams(p, *o, false);
  EXPECT_EQ(p.JPEG_Quality(), 80);
  // 91 matches neither the option nor the fixed 80, so an overwrite from either source would be
  // caught.
  p.SetJPEG_Quality(91);
  SetOutputParams(p, *o, true);
  EXPECT_EQ(p.JPEG_Quality(), 91) << "a direct Apply writes with the parameters the file was read with";
}

}  // namespace
