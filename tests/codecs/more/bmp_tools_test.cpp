// Bitmaps exchanged with ImageMagick and netpbm: files they write decode to the pixels they
// read back, and files we write decode in them to the pixels we hold.
#include <gtest/gtest.h>

#include "tests/codecs/more/bmp_test_io.h"

namespace bwtest {
namespace {

// One way of calling ImageMagick and what its file must be. The depth is checked before decoding,
// so a tool that picks another format is reported as such and not as a decoding fault.
struct ToolFixture {
  const char* name;
  const char* convert_args;  // applied to the picture
  const char* target;        // ImageMagick's output format and file
  int bits;                  // depth the file must have
  int tolerance;             // per sample
};

// 16-bit samples: the tool widens 5 and 6 bits by scaling, we by shifting (31 -> 248),
// so those pixels may differ by the low bits.
const ToolFixture kFixtures[] = {
    {"core header, 24 bits", "-type TrueColor", "BMP2:", 24, 0},
    {"info header, 24 bits", "-type TrueColor", "BMP3:", 24, 0},
    {"124-byte header, 24 bits", "-type TrueColor", "BMP:", 24, 0},
    {"core header, palette", "-type Palette", "BMP2:", 8, 0},
    {"8 bits uncompressed", "-type Palette -compress None", "BMP3:", 8, 0},
    {"RLE8", "-type Palette -compress RLE", "BMP3:", 8, 0},
    {"RLE8 in a 124-byte header", "-type Palette -compress RLE", "BMP:", 8, 0},
    {"4 bits", "-colors 12 -compress None", "BMP3:", 4, 0},
    {"1 bit", "-monochrome", "BMP3:", 1, 0},
    {"RGB565 bit fields", "-type TrueColor -define bmp:subtype=RGB565", "BMP:", 16, 7},
    {"RGB555 bit fields", "-type TrueColor -define bmp:subtype=RGB555", "BMP:", 16, 7},
    {"32 bits with alpha", "-alpha set -channel A -fx 'i/w' +channel", "BMP:", 32, 0},
};

class BmpToolFixtureTest : public ::testing::TestWithParam<ToolFixture> {};

// The reference is the tool's own reading of the bitmap, not the picture it was made from. Colours
// lost in reducing to a palette or to 16 bits are therefore in both sides of the comparison.
TEST_P(BmpToolFixtureTest, DecodesToTheToolsPixels) {
  const ToolFixture& f = GetParam();
  TempDir dir;
  // A width of 37 makes most depths pad their rows: 24 bits take 111 bytes and one of padding, 8
  // bits 37 and three.
  const std::string picture = MakeToolPicture(dir, "picture.png", 37, 23);
  const std::string bmp = dir.file("fixture.bmp");
  ASSERT_EQ(bwtest::Run(std::string(kConvert) + " " + Quote(picture) + " " + f.convert_args + " " + f.target +
                Quote(bmp))
                .exit_code,
            0);
  const Bytes bytes = ReadFileBytes(bmp);
  ASSERT_GT(bytes.size(), 54u);
  // Byte 14 is the low byte of the header size, and 12 marks the core header. Its width and height
  // have two bytes each instead of four, so the depth lies 10 bytes into it, against 14 in the
  // longer headers.
  const bool core = bytes[14] == 12;
  ASSERT_EQ(bytes[14 + (core ? 10 : 14)], f.bits) << "the tool wrote another depth";

  BmpRead read;
  ReadBmpBytes(bytes, read);
  ASSERT_FALSE(read.progress.Aborted());
  EXPECT_EQ(read.params.Width(), 37);
  EXPECT_EQ(read.params.Height(), 23);

  PnmImage expected;
  ASSERT_TRUE(ToolRgb(std::string(kConvert) + " " + Quote(bmp) + " -alpha off -depth 8 ppm:" +
                          Quote(dir.file("ref.ppm")),
                      dir.file("ref.ppm"), expected));
  EXPECT_LE(MaxDiff(RgbOf(read.bitmap), expected), f.tolerance);

  // The fixture's alpha is the column over the width, from 0 at the left up to 36/37. It is not
  // zero throughout, so a mask must come back, and it has to match the tool's without any
  // tolerance.
  if (f.bits == 32) {
    ASSERT_NE(read.mask, nullptr);
    PnmImage alpha;
    ASSERT_TRUE(ToolRgb(std::string(kConvert) + " " + Quote(bmp) + " -alpha extract -depth 8 pgm:" +
                            Quote(dir.file("alpha.pgm")),
                        dir.file("alpha.pgm"), alpha));
    int worst = 0;
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) worst = std::max(worst, std::abs(read.mask->GetPixel(x, y) - alpha.at(x, y, 0)));
    EXPECT_EQ(worst, 0);
  }
}

// The fixture names contain spaces and commas, which GoogleTest does not take in a test name, so
// they go through TestNamePart. The other two suites do the same.
INSTANTIATE_TEST_SUITE_P(ImageMagick, BmpToolFixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return bwtest::TestNamePart(info.param.name); });

// Bitmaps that netpbm's writer makes, in both header forms and every depth it offers; the
// picture is reduced first to as many colours as the depth holds.
struct NetpbmFixture {
  const char* name;
  const char* reduce;  // ImageMagick options that bring the picture within the depth
  const char* ppmtobmp_args;
  int header_size;
  int bits;
};

const NetpbmFixture kNetpbmFixtures[] = {
    {"windows 24 bits", "", "-windows -bpp=24", 40, 24},
    {"windows 8 bits", "-colors 200", "-windows -bpp=8", 40, 8},
    {"windows 4 bits", "-colors 12", "-windows -bpp=4", 40, 4},
    {"windows 1 bit", "-monochrome", "-windows -bpp=1", 40, 1},
    {"os2 24 bits", "", "-os2 -bpp=24", 12, 24},
    {"os2 8 bits", "-colors 200", "-os2 -bpp=8", 12, 8},
};

class BmpNetpbmFixtureTest : public ::testing::TestWithParam<NetpbmFixture> {};

TEST_P(BmpNetpbmFixtureTest, DecodesToBmptopnmsPixels) {
  const NetpbmFixture& f = GetParam();
  TempDir dir;
  const std::string picture = MakeToolPicture(dir, "picture.png", 37, 23);
  const std::string bmp = dir.file("fixture.bmp");
  // A shell pipeline has the exit code of its last command, here ppmtobmp. The checks on size,
  // header and depth below then look at the file itself.
  ASSERT_EQ(bwtest::Run(std::string(kConvert) + " " + Quote(picture) + " " + f.reduce + " -depth 8 ppm:- | ppmtobmp " +
                        f.ppmtobmp_args + " > " + Quote(bmp) + " 2>/dev/null")
                .exit_code,
            0);
  const Bytes bytes = ReadFileBytes(bmp);
  // The file header and the smallest info header make 14 + 12 = 26 bytes, so the size and depth
  // fields can be read after this.
  ASSERT_GT(bytes.size(), 26u);
  ASSERT_EQ(bytes[14], f.header_size) << "the tool wrote another header";
  ASSERT_EQ(bytes[14 + (f.header_size == 12 ? 10 : 14)], f.bits) << "the tool wrote another depth";

  PnmImage expected;
  // bmptopnm picks its output kind by the picture, and ppmtoppm turns that into a colour PPM.
  ASSERT_TRUE(ToolRgb("bmptopnm " + Quote(bmp) + " 2>/dev/null | ppmtoppm > " + Quote(dir.file("ref.ppm")) +
                          " 2>/dev/null",
                      dir.file("ref.ppm"), expected));
  // Both forms must give the same colours: the native read keeps palette indices, which RgbOf
  // looks up, and the other converts while decoding.
  for (const bool native : {false, true}) {
    BmpRead read;
    ReadBmpBytes(bytes, read, {.native = native});
    ASSERT_FALSE(read.progress.Aborted());
    EXPECT_EQ(MaxDiff(RgbOf(read.bitmap), expected), 0) << (native ? "native" : "24-bit");
  }
}

INSTANTIATE_TEST_SUITE_P(Netpbm, BmpNetpbmFixtureTest, ::testing::ValuesIn(kNetpbmFixtures),
                         [](const auto& info) { return bwtest::TestNamePart(info.param.name); });

// The first fields are what the writer is asked for, and the stored ones are what the file must
// contain. They can differ, as for run-length coding in a core header.
struct OutputCase {
  const char* name;
  int bits_per_sample;
  int samples;
  TIOBMPVersion version;
  TIOBMPCompression compression;
  int stored_bits;
  Word stored_compression;
  bool netpbm_reads = true;  // its reader takes a 64-byte header for another layout
};

// A core header has no field for the compression, so a request for RLE there must give plain 8-bit
// rows. Otherwise the stored value is 1 for RLE8 and 2 for RLE4.
const OutputCase kOutputs[] = {
    {"24 bits", 8, 3, ioBMP_BM3, ioBMP_UNCOMPRESSED, 24, 0},
    {"24 bits OS2 v2", 8, 3, ioBMP_BMOS2V2, ioBMP_UNCOMPRESSED, 24, 0, false},
    {"24 bits core", 8, 3, ioBMP_BMOS2V1, ioBMP_UNCOMPRESSED, 24, 0},
    {"8 bits", 8, 1, ioBMP_BM3, ioBMP_UNCOMPRESSED, 8, 0},
    {"RLE8", 8, 1, ioBMP_BM3, ioBMP_RLE, 8, 1},
    {"4 bits", 4, 1, ioBMP_BM, ioBMP_UNCOMPRESSED, 4, 0},
    {"RLE4", 4, 1, ioBMP_BM, ioBMP_RLE, 4, 2},
    {"core palette ignores RLE", 8, 1, ioBMP_BMOS2V1, ioBMP_RLE, 8, 0},
    {"1 bit", 1, 1, ioBMP_BM3, ioBMP_UNCOMPRESSED, 1, 0},
};

class BmpOutputTest : public ::testing::TestWithParam<OutputCase> {};

// Our file must read back in both tools exactly as we read it; without a palette in the
// way, it must also be the picture we wrote.
TEST_P(BmpOutputTest, ToolsReadOurFileAsWeDo) {
  const OutputCase& c = GetParam();
  TempDir dir;
  // The source picture comes in through our own reader, from a 24-bit file that the tool writes.
  // The fresh parameters below keep the properties of that file out of what the writer is asked
  // for.
  BmpRead source;
  ASSERT_EQ(bwtest::Run(std::string(kConvert) + " " + Quote(MakeToolPicture(dir, "p.png", 41, 19)) +
                " -type TrueColor BMP3:" + Quote(dir.file("p.bmp")))
                .exit_code,
            0);
  ReadBmpBytes(ReadFileBytes(dir.file("p.bmp")), source);
  ASSERT_FALSE(source.progress.Aborted());

  TIOParamsVals params;
  params.SetBitsPerSample(c.bits_per_sample);
  params.SetSamplesPerPixel(c.samples);
  params.SetBMP_Version(c.version);
  params.SetBMP_Compression(c.compression);
  const Bytes ours = WriteBmpBytes(source.bitmap, params);
  ASSERT_FALSE(ours.empty());
  // One byte is enough here, since the header sizes are below 256. The compression is 16 bytes
  // into the header, at 30, and is left unchecked for a core header, where that place already
  // belongs to palette or pixels.
  const int header = ours[14];
  EXPECT_EQ(ours[14 + (header == 12 ? 10 : 14)], c.stored_bits);
  if (header != 12) EXPECT_EQ(ours[30], c.stored_compression);
  WriteFileBytes(dir.file("ours.bmp"), ours);

  BmpRead back;
  ReadBmpBytes(ours, back);
  ASSERT_FALSE(back.progress.Aborted());
  const PnmImage ours_rgb = RgbOf(back.bitmap);
  // With fewer bits the writer may have to change colours to fit a palette, so equality with the
  // source is asked of 24 bits alone.
  if (c.stored_bits == 24) EXPECT_EQ(MaxDiff(ours_rgb, RgbOf(source.bitmap)), 0);

  PnmImage magick, netpbm;
  ASSERT_TRUE(ToolRgb(std::string(kConvert) + " " + Quote(dir.file("ours.bmp")) + " -depth 8 ppm:" +
                          Quote(dir.file("m.ppm")),
                      dir.file("m.ppm"), magick));
  EXPECT_EQ(MaxDiff(ours_rgb, magick), 0);
  // The comparison with ImageMagick is done by now, so a file that netpbm would misread is still
  // checked against one tool.
  if (!c.netpbm_reads) return;
  ASSERT_TRUE(ToolRgb("bmptopnm " + Quote(dir.file("ours.bmp")) + " 2>/dev/null | pnmtopnm -plain 2>/dev/null |"
                      " pamtopnm 2>/dev/null | ppmtoppm > " + Quote(dir.file("n.ppm")) + " 2>/dev/null",
                      dir.file("n.ppm"), netpbm));
  EXPECT_EQ(MaxDiff(ours_rgb, netpbm), 0);
}

INSTANTIATE_TEST_SUITE_P(Writer, BmpOutputTest, ::testing::ValuesIn(kOutputs),
                         [](const auto& info) { return bwtest::TestNamePart(info.param.name); });

TEST(BmpOutputTest, AlphaChannelSurvivesInTheTool) {
  TempDir dir;
  TPxBitmap bitmap(5, 3, px24RGB);
  bitmap.Fill(RGBToColor(10, 200, 30));
  // The reference stays valid for the loop below, which fills the channel that belongs to the
  // bitmap.
  TPxBitmap& alpha = bitmap.AlphaChannel();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) alpha.GetScanLine(y)[x] = Byte(x * 60 + y);
  bitmap.SetFull(false);
  TIOParamsVals params;
  params.SetSamplesPerPixel(3);
  params.SetBitsPerSample(8);
  // Saving the alpha has to be asked for: by default the fourth byte is written as 255, and the
  // tool would see an opaque picture.
  WriteFileBytes(dir.file("a.bmp"), WriteBmpBytes(bitmap, params, true));
  PnmImage a;
  ASSERT_TRUE(ToolRgb(std::string(kConvert) + " " + Quote(dir.file("a.bmp")) + " -alpha extract -depth 8 pgm:" +
                          Quote(dir.file("a.pgm")),
                      dir.file("a.pgm"), a));
  // The samples are indexed by this width, so it is checked before the loop. The largest value
  // expected is 4 * 60 + 2 = 242, which fits a byte, and all 15 values differ, so a swapped row or
  // column would show.
  ASSERT_EQ(a.width, 5);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(a.at(x, y, 0), x * 60 + y) << x << "," << y;
}

}  // namespace
}  // namespace bwtest
