// Portable bitmaps, graymaps and pixmaps exchanged with netpbm, and the header and sample
// rules taken byte by byte.
#include <gtest/gtest.h>

#include "codecs/more/pnm/pnm.h"
#include "tests/codecs/more/codec_harness.h"
#include "tests/codecs/more/shared_fixture.h"

namespace bwtest {
namespace {

// Reads and writes portable bitmaps, graymaps and pixmaps in memory and compares the samples with
// netpbm's, or with values worked out by hand. The netpbm files are made once by a single shell
// script and shared through Fixtures(); each test checks that the script succeeded before it opens
// one. A form's index in kForms names its files, its test and its expected properties together, so
// these cannot drift apart. Reads go through ReadPxm into a fresh PnmRead, and writes through
// WritePxm.
struct PnmRead {
  TPxBitmap bitmap;
  TIOParamsVals params;
  ProgressProbe progress;
};

// The native flag has to be set before decoding: it decides whether 16-bit samples keep their
// depth in the bitmap or are reduced to 8 bits.
void ReadPxm(const Bytes& bytes, PnmRead& out, bool native = false, bool preview = false) {
  TPxMemStream s(bytes.data(), Int64(bytes.size()));
  out.params.IsNativePixelFormat = native;
  DecodePxm(s, out.bitmap, out.params, out.progress.rec, preview);
}

// Copies by length, so zero bytes inside a binary raster are kept.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An aborted write returns nothing, so a partial file cannot be mistaken for a good one.
Bytes WritePxm(TPxBitmap& b, TIOParamsVals& p) {
  TMemoryStream s;
  ProgressProbe progress;
  EncodePxm(s, b, p, progress.rec);
  return progress.Aborted() ? Bytes{} : StreamBytes(s);
}

struct NetpbmForm {
  const char* name;
  const char* pipeline;  // from picture.ppm to the fixture
  // The digit after P: 1 to 3 are the plain text forms and 4 to 6 the binary ones, for bits, gray
  // and colour in turn.
  char magic;
  int bits_per_sample;
  int samples;
};

// A maximum of 15 still takes a whole byte per sample in the binary forms, hence 8 bits. Above
// 255, as with 1000 or 1023, a sample needs 16. pamditherbw writes a PAM file, so pamtopnm has to
// follow it to give a bitmap.
const NetpbmForm kForms[] = {
    {"P1", "ppmtopgm | pamditherbw -threshold | pamtopnm | pnmtoplainpnm", '1', 1, 1},
    {"P2", "ppmtopgm | pnmtoplainpnm", '2', 8, 1},
    {"P3", "pnmtoplainpnm", '3', 8, 3},
    {"P4", "ppmtopgm | pamditherbw -threshold | pamtopnm", '4', 1, 1},
    {"P5", "ppmtopgm", '5', 8, 1},
    {"P6", "cat", '6', 8, 3},
    {"P2 maxval 15", "ppmtopgm | pamdepth 15 | pnmtoplainpnm", '2', 8, 1},
    {"P3 maxval 1000", "pamdepth 1000 | pnmtoplainpnm", '3', 16, 3},
    {"P5 maxval 15", "ppmtopgm | pamdepth 15", '5', 8, 1},
    {"P6 maxval 15", "pamdepth 15", '6', 8, 3},
    {"P5 maxval 1023", "ppmtopgm | pamdepth 1023", '5', 16, 1},
    {"P6 maxval 1023", "pamdepth 1023", '6', 16, 3},
    {"P6 16 bits", "pamdepth 65535", '6', 16, 3},
};

// Every fixture of the forms above, its 8-bit reference and (16-bit forms) its 16-bit
// reference, made once for the whole suite.
struct NetpbmFixtures {
  // Members are initialised in the order they are declared. The directory has to come first,
  // because made and picture are both taken from it.
  SharedToolFixture dir{"pnm", Script};
  bool made = dir.Made();
  std::string picture = dir.file("picture.ppm");  // the ImageMagick picture as a P6
  std::string Fixture(size_t i) const { return dir.file("f" + std::to_string(i) + ".pnm"); }
  std::string Reference(size_t i) const { return dir.file("r" + std::to_string(i) + ".pnm"); }
  std::string Wide(size_t i) const { return dir.file("w" + std::to_string(i) + ".pnm"); }

  // Builds one command line for all forms. The parts are joined by &&, so the first failing tool
  // fails the whole script and made becomes false. It is static because it is needed while the
  // first member is still being set up.
  static std::string Script(const std::string& folder) {
    const auto f = [&](const std::string& name) { return Quote(folder + "/" + name); };
    std::string script = ToolPictureCommand(folder + "/p.png", 29, 17) + " && " + kConvert + " " + f("p.png") + " " +
                         f("picture.ppm") + " && ";
    for (size_t i = 0; i < std::size(kForms); ++i) {
      const std::string n = std::to_string(i);
      script += "cat " + f("picture.ppm") + " | " + kForms[i].pipeline + " > " + f("f" + n + ".pnm") + " && ";
      // netpbm itself rescales each fixture to a maximum of 255, and below to 65535, so the
      // references do not depend on our rounding.
      script += "pamdepth 255 " + f("f" + n + ".pnm") + " | pamtopnm > " + f("r" + n + ".pnm") + " && ";
      script += "pamdepth 65535 " + f("f" + n + ".pnm") + " | pamtopnm > " + f("w" + n + ".pnm") + " && ";
    }
    // The loop leaves a trailing &&, which needs one more command after it.
    return script + "true 2>/dev/null";
  }
};

const NetpbmFixtures& Fixtures() {
  // The files are made at the first call, and later calls share them.
  static const NetpbmFixtures fixtures;
  return fixtures;
}

class PnmNetpbmTest : public ::testing::TestWithParam<size_t> {};

// Every form reads to the samples netpbm gives when it widens them to 8 bits itself; the
// 16-bit forms read natively keep the samples netpbm gives at 16 bits.
TEST_P(PnmNetpbmTest, ReadsAsNetpbmDoes) {
  const NetpbmForm& f = kForms[GetParam()];
  const NetpbmFixtures& fx = Fixtures();
  ASSERT_TRUE(fx.made);
  const Bytes bytes = ReadFileBytes(fx.Fixture(GetParam()));
  ASSERT_GT(bytes.size(), 2u);
  ASSERT_EQ(bytes[1], f.magic);

  PnmRead r;
  ReadPxm(bytes, r);
  ASSERT_FALSE(r.progress.Aborted());
  // Plain text forms are read at 8 bits even when their maximum is larger: P3 with 1000 gives 8,
  // while P6 with 1023 gives 16.
  EXPECT_EQ(r.params.BitsPerSample(), f.bits_per_sample == 16 && f.magic < '4' ? 8 : f.bits_per_sample);
  EXPECT_EQ(r.params.SamplesPerPixel(), f.samples);
  PnmImage expected;
  // The reference already exists, so the command has nothing to do and the helper just reads the
  // file.
  ASSERT_TRUE(ToolRgb("true", fx.Reference(GetParam()), expected));
  EXPECT_EQ(MaxDiff(RgbOf(r.bitmap), expected), 0);

  // The binary forms from P5 up keep their 16-bit samples in a native read.
  if (f.bits_per_sample == 16 && f.magic >= '5') {
    PnmRead native;
    ReadPxm(bytes, native, true);
    ASSERT_EQ(native.bitmap.PixelFormat(), f.samples == 1 ? px16g : px48RGB);
    PnmImage wide;
    ASSERT_TRUE(ReadPnm(fx.Wide(GetParam()), wide));
    int worst = 0;
    for (int y = 0; y < wide.height; ++y) {
      const Word* row = reinterpret_cast<const Word*>(native.bitmap.GetScanLine(y));
      // A row is compared as a plain sequence of words, width * channels long, so 48-bit pixels
      // have to lie in the file's order, red first.
      for (int i = 0; i < wide.width * wide.channels; ++i)
        worst = std::max(worst, std::abs(int(row[i]) - int(wide.samples[size_t(y) * wide.width * wide.channels + i])));
    }
    // The largest difference is checked once, so a misread picture gives one message and not one
    // for each sample.
    EXPECT_EQ(worst, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, PnmNetpbmTest, ::testing::Range(size_t(0), std::size(kForms)),
                         [](const auto& info) { return bwtest::TestNamePart(kForms[info.param].name); });

struct OutputForm {
  const char* name;
  TPxPixelFormat pf;
  int bits_per_sample, samples;
  const char* header;  // the expected first bytes
};

// P4 has no maximum in its header. The fourth form writes 16-bit samples from an 8-bit picture, so
// the writer has to widen them.
const OutputForm kOutputs[] = {
    {"P4", px1g, 1, 1, "P4 29 17\n"},
    {"P5", px24RGB, 8, 1, "P5 29 17 255\n"},
    {"P6", px24RGB, 8, 3, "P6 29 17 255\n"},
    {"P6 16 from 24", px24RGB, 16, 3, "P6 29 17 65535\n"},
    {"P6 48 bits", px48RGB, 16, 3, "P6 29 17 65535\n"},
};

class PnmOutputTest : public ::testing::TestWithParam<OutputForm> {};

TEST_P(PnmOutputTest, NetpbmReadsOurFileAsWeDo) {
  const OutputForm& f = GetParam();
  TempDir dir;
  ASSERT_TRUE(Fixtures().made);
  PnmRead source;
  ReadPxm(ReadFileBytes(Fixtures().picture), source);
  TPxBitmap picture;
  // The source is copied before it is converted, so the pixels first read stay as they were.
  picture.Assign(source.bitmap);
  picture.SetPixelFormat(f.pf);
  TIOParamsVals p;
  p.SetBitsPerSample(f.bits_per_sample);
  p.SetSamplesPerPixel(f.samples);
  const Bytes ours = WritePxm(picture, p);
  // Taking the first bytes below is valid just when the file is at least as long as the header.
  ASSERT_GE(ours.size(), strlen(f.header));
  EXPECT_EQ(std::string(ours.begin(), ours.begin() + long(strlen(f.header))), f.header);
  WriteFileBytes(dir.file("ours.pnm"), ours);

  PnmRead back;
  ReadPxm(ours, back);
  ASSERT_FALSE(back.progress.Aborted());
  // Gray and one-bit output drop colour, so they cannot equal the source. They are checked below,
  // where netpbm and our reader have to agree.
  if (f.pf != px1g && f.samples == 3) EXPECT_EQ(MaxDiff(RgbOf(back.bitmap), RgbOf(picture)), 0);
  PnmImage netpbm;
  ASSERT_TRUE(ToolRgb("pamdepth 255 " + Quote(dir.file("ours.pnm")) + " | pamtopnm > " + Quote(dir.file("n.pnm")),
                      dir.file("n.pnm"), netpbm));
  EXPECT_EQ(MaxDiff(RgbOf(back.bitmap), netpbm), 0);
}

INSTANTIATE_TEST_SUITE_P(Writer, PnmOutputTest, ::testing::ValuesIn(kOutputs),
                         [](const auto& info) { return bwtest::TestNamePart(info.param.name); });

struct SampleCase {
  const char* name;
  std::string file;
  bool native;
  std::vector<int> first_samples;  // of the container: gray/RGB bytes, or 16-bit words
};

class PnmSampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(PnmSampleTest, ReadsTheSamples) {
  const SampleCase& c = GetParam();
  PnmRead r;
  ReadPxm(Text(c.file), r, c.native);
  ASSERT_FALSE(r.progress.Aborted());
  const PnmImage rgb = RgbOf(r.bitmap);
  for (size_t i = 0; i < c.first_samples.size(); ++i) {
    // A 16-bit gray row is read as words straight from the bitmap. In other formats the picture is
    // expanded to RGB, and sample i * 3 is the red of pixel i, which for gray is the gray value.
    const int got = r.bitmap.PixelFormat() == px16g
                        ? reinterpret_cast<const Word*>(r.bitmap.GetScanLine(0))[i]
                        : int(rgb.samples[i * 3]);
    EXPECT_EQ(got, c.first_samples[i]) << i;
  }
}

// Samples are scaled to the container's full range: 7 of 15 is 7 * 255 / 15 = 119, and 5 of 10 is
// 127.5, rounded to 128. The bytes 03 FF are 1023, high byte first, the maximum, and become 65535
// in a native read. A sample above the maximum, such as 200 of 100, is held at 255.
INSTANTIATE_TEST_SUITE_P(
    Samples, PnmSampleTest,
    ::testing::Values(
        // P1: 1 is black; separators and line breaks between digits do not matter.
        SampleCase{"plainBits", "P1\n2 2\n0110", false, {255, 0, 0, 255}},
        SampleCase{"plainBitsSpaced", "P1 2 2 0 1\n 1\t0", false, {255, 0, 0, 255}},
        SampleCase{"gray15", std::string("P5 2 1 15\n") + char(15) + char(7), false, {255, 119}},
        // Rescaled like every other form, so that a 15 is white.
        SampleCase{"rgb15", std::string("P6 1 1 15\n") + char(15) + char(15) + char(15), false, {255}},
        SampleCase{"gray1023Native", std::string("P5 2 1 1023\n") + char(3) + char(0xFF) + char(0) + char(0), true, {65535, 0}},
        SampleCase{"sampleAboveMaxval", std::string("P5 1 1 100\n") + char(200), false, {255}},
        SampleCase{"plainGrayAboveMaxval", "P2 2 1 10 5 99", false, {128, 255}},
        // Any byte that is no letter or digit separates the header's words.
        SampleCase{"commaSeparated", "P2,2,1,10,5,10", false, {128, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PnmReaderTest, CommentsAnywhereInTheHeaderAreKept) {
  PnmRead r;
  // The second comment touches the width, so # has to end the number 3 as a blank would. Blanks
  // around a comment's text are dropped.
  ReadPxm(Text("P5\n# made here \n3#between\n1\n255\nabc"), r);
  ASSERT_FALSE(r.progress.Aborted());
  EXPECT_EQ(r.params.Width(), 3);
  EXPECT_EQ(r.params.Height(), 1);
  ASSERT_EQ(r.params.PXM_Comments().Count(), 2);
  EXPECT_EQ(r.params.PXM_Comments()[0], "made here");
  EXPECT_EQ(r.params.PXM_Comments()[1], "between");
  // Sample 3 is the red of the second pixel, which shows that the raster starts right after the
  // newline behind the maximum.
  EXPECT_EQ(RgbOf(r.bitmap).samples[3], 'b');
}

TEST(PnmReaderTest, DamagedHeadersSetTheAbortFlag) {
  // The cases cover an unknown form, a zero width, maxima of 0 and above 65535, a missing word, a
  // size far beyond the two bytes of data, and words that are no positive number. The bitmap has
  // to stay empty in each.
  for (const char* file : {"P7 2 2 255\n", "P5 0 2 255\n", "P5 2 2 0\n", "P5 2 2 70000\n", "P6 2\n",
                           "P5 99999 99999 255\nxx", "P5 -3 2 255\n", "P4 2x 2\n"}) {
    PnmRead r;
    ReadPxm(Text(file), r);
    EXPECT_TRUE(r.progress.Aborted()) << file;
    EXPECT_TRUE(r.bitmap.IsEmpty()) << file;
  }
}

// A plain raster that ends early stops there: the pixels after it keep what the container
// held (a reused container of the same size keeps its pixels).
TEST(PnmReaderTest, PlainRasterStopsWhereTheTextEnds) {
  PnmRead r;
  // The container starts with a value the file does not contain, so pixels left alone can be told
  // from pixels read.
  r.bitmap.Allocate(2, 2, px24RGB);
  r.bitmap.Fill(RGBToColor(7, 7, 7));
  ReadPxm(Text("P2 2 2 10 5"), r);
  ASSERT_FALSE(r.progress.Aborted());
  const PnmImage rgb = RgbOf(r.bitmap);
  // The one sample present, 5 of 10, fills the first pixel with 128. The other three are missing,
  // which is not a failure in a plain raster.
  EXPECT_EQ(rgb.at(0, 0, 0), 128);
  EXPECT_EQ(rgb.at(1, 0, 0), 7);
  EXPECT_EQ(rgb.at(1, 1, 0), 7);
}

TEST(PnmReaderTest, PreviewSetsTheLayoutWithoutPixels) {
  PnmRead r;
  // The file ends with its header, so the call can succeed just by leaving the raster unread.
  ReadPxm(Text("P6 4 3 65535\n"), r, false, true);
  EXPECT_FALSE(r.progress.Aborted());
  EXPECT_TRUE(r.bitmap.IsEmpty());
  EXPECT_EQ(r.params.BitsPerSample(), 16);
  EXPECT_EQ(r.params.SamplesPerPixel(), 3);
}

// An 8-bit sample is widened by repeating its byte: 0x80 becomes 0x8080 and 0xFE becomes 0xFEFE,
// so full white stays full white. Comments go between the form and the size, each on a line of its
// own.
TEST(PnmWriterTest, CommentsAndSixteenBitSamplesAreWrittenExactly) {
  TPxBitmap b(1, 1, px24RGB);
  b.Fill(RGBToColor(0x80, 0x01, 0xFE));
  TIOParamsVals p;
  p.SetBitsPerSample(16);
  p.SetSamplesPerPixel(3);
  p.fPXM_Comments.Add("first");
  p.fPXM_Comments.Add("second");
  const Bytes f = WritePxm(b, p);
  EXPECT_EQ(std::string(f.begin(), f.end()),
            std::string("P6 \n# first\n\n# second\n1 1 65535\n") + "\x80\x80\x01\x01\xFE\xFE");
  PnmRead r;
  ReadPxm(f, r);
  // The blank line the writer leaves between the comments must not come back as a third one.
  ASSERT_EQ(r.params.PXM_Comments().Count(), 2);
  EXPECT_EQ(r.params.PXM_Comments()[1], "second");
}

TEST(PnmWriterTest, ProgressReachesTheLastRow) {
  TPxBitmap b(3, 4, px24RGB);
  TIOParamsVals p;
  p.SetBitsPerSample(8);
  p.SetSamplesPerPixel(3);
  TMemoryStream s;
  ProgressProbe progress;
  EncodePxm(s, b, p, progress.rec);
  // Four rows give one report each, at 25 percent steps, and the last one has to be 100.
  EXPECT_EQ(progress.reports, (std::vector<int>{25, 50, 75, 100}));
  // The raster is 3 * 4 * 3 = 36 bytes: rows follow one another without the padding a bitmap row
  // may have.
  EXPECT_EQ(s.Size(), Int64(std::string("P6 3 4 255\n").size() + 36));
}

}  // namespace
}  // namespace bwtest
