// Where a batch writes each file: over itself, into the save folder, or converted there; and
// a name of its own for every output, however the sources' names meet.
#include <gtest/gtest.h>

#include "app/options.h"
#include "batch/saveoutput.h"
#include "imageio/registry/file_types.h"
#include "imageio/params/params.h"
#include "tests/app/config_folder.h"

namespace {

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
  bwtest::ConfigFolder config_;
};

TEST_P(PlanTest, GivesEveryFileItsOwnOutput) {
  const PlanCase& c = GetParam();
  TOptions* o = TOptions::GetOptions();
  o->SetSaveImagesFolder("/out");
  o->SetReplaceOriginalImages(c.replace);
  o->SetConvertImages(c.convert);
  o->SetSavingFormat(c.format);
  std::vector<std::string> outputs;
  for (const TSaveJob& job : PlanSaveJobs(c.files, *o, c.apply_all)) outputs.push_back(job.Output);
  EXPECT_EQ(outputs, c.outputs);
}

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
        // that is itself a source of the batch, saved in the same run.
        PlanCase{"AnOutputNeverFallsOnAnotherSource", false, true, ifJpeg, false, {"/out/p.png", "/out/p.jpg"},
                 {"/out/p (2).jpg", "/out/p.jpg"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveOutputFormat, FollowsTheConversionOrTheOutputsExtension) {
  bwtest::ConfigFolder config;
  TOptions* o = TOptions::GetOptions();
  o->SetConvertImages(true);
  o->SetReplaceOriginalImages(false);
  o->SetSavingFormat(ifTIFF);
  EXPECT_EQ(OutputFileType("/out/p.tif", *o, false), ftTIFF);
  EXPECT_EQ(OutputFileType("/a/p.png", *o, true), ftPNG) << "a direct Apply keeps the source's format";
  o->SetReplaceOriginalImages(true);
  EXPECT_EQ(OutputFileType("/a/p.JPEG", *o, false), ftJPEG);
  EXPECT_EQ(OutputFileType("/a/p.gif", *o, false), ftGIF);
  EXPECT_EQ(OutputFileType("/a/p", *o, false), ftUnknown);
}

TEST(SaveOutputParams, KeptFormatsTakeQuality80AndConversionsTheirOptions) {
  bwtest::ConfigFolder config;
  TOptions* o = TOptions::GetOptions();
  o->SetJpegQuality(63);
  o->SetJpegSmooth(7);
  o->SetJpegProgressive(true);
  o->SetPNGCompressionLevel(9);
  o->SetPNGFilter(ioPNG_FILTER_SUB);
  o->SetTIFFCompression(ioTIFF_LZW);
  o->SetTIFFJpegCompLevel(44);
  o->SetGIFUseTransparentColor(true);
  o->SetGIFTransparentColor(TColor(0x00112233));
  o->SetReplaceOriginalImages(false);
  o->SetConvertImages(true);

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

  o->SetConvertImages(false);
  SetOutputParams(p, *o, false);
  EXPECT_EQ(p.JPEG_Quality(), 80);
  p.SetJPEG_Quality(91);
  SetOutputParams(p, *o, true);
  EXPECT_EQ(p.JPEG_Quality(), 91) << "a direct Apply writes with the parameters the file was read with";
}

}  // namespace
