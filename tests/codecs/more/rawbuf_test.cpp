// Headerless pixel data: byte-exact layouts, text samples, planes, and data that
// ImageMagick writes and reads in the same layouts.
#include <gtest/gtest.h>

#include <cstring>

#include "codecs/more/rawbuf/rawbuf.h"
#include "platform/core/exception.h"
#include "tests/codecs/more/codec_harness.h"

namespace bwtest {
namespace {

// Each test number-fills or hand-fills a bitmap, sends it through the encoder into memory and
// compares the bytes or text with a literal, then sends the literal through the decoder and
// compares pixels. WriteRaw and ReadRaw carry that round trip and also fail the test when the
// codec aborts, so the tests about refusal or short data call the codec directly. Width, height
// and pixel format come from the caller throughout, because the data carry none of them. The last
// suite replaces the literals with files that ImageMagick writes.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The cases below fill this by position, so a new field belongs at the end; one put in the middle
// would shift the meaning of every braced list. An empty list means the defaults.
struct RawLayout {
  TIOBMPRAWPlanes planes = plInterleaved;
  TIOBMPRAWChannelOrder order = coRGB;
  // In bits, and applied to each stored row. A row of 9 bytes at 32 grows to 12. In planar data
  // each plane's row is padded by itself, so 3 bytes at 16 become 4.
  Integer align = 8;
  TIOBMPRAWDataFormat format = dfBinary;
  Integer header = 0;
};

void SetLayout(TIOParamsVals& p, const RawLayout& l) {
  p.SetBMPRAW_Planes(l.planes);
  p.SetBMPRAW_ChannelOrder(l.order);
  p.SetBMPRAW_RowAlign(l.align);
  p.SetBMPRAW_DataFormat(l.format);
  p.SetBMPRAW_HeaderSize(l.header);
}

// The bitmap is not const because the encoder takes it so; RawExactTest checks that its pixels
// survive the call.
Bytes WriteRaw(TPxBitmap& b, const RawLayout& l, std::vector<int>* reports = nullptr) {
  TMemoryStream s;
  TIOParamsVals p;
  SetLayout(p, l);
  ProgressProbe progress;
  EncodeBmpRaw(s, b, p, progress.rec);
  EXPECT_FALSE(progress.Aborted());
  if (reports) *reports = progress.reports;
  return StreamBytes(s);
}

// The bitmap must have its final size and format before decoding, since that alone tells the
// decoder how many samples to take.
TPxBitmap ReadRaw(const Bytes& data, int w, int h, TPxPixelFormat pf, const RawLayout& l,
                  std::vector<int>* reports = nullptr) {
  TPxBitmap b(w, h, pf);
  TPxMemStream s(data.data(), Int64(data.size()));
  TIOParamsVals p;
  SetLayout(p, l);
  ProgressProbe progress;
  DecodeBmpRaw(s, b, p, progress.rec);
  EXPECT_FALSE(progress.Aborted());
  if (reports) *reports = progress.reports;
  return b;
}

// Every pixel a different value: sample i of the container holds i * 7 + 1 (low bits).
TPxBitmap Numbered(int w, int h, TPxPixelFormat pf) {
  TPxBitmap b(w, h, pf);
  // Only the bytes that hold pixels are numbered, and the count runs on from row to row without
  // the container's padding. For 3 pixels of 24 bits row 0 uses i = 0 to 8, so row 1 starts at 9 *
  // 7 + 1 = 64.
  const int bytes = int((Int64(w) * b.BitCount() + 7) / 8);
  int i = 0;
  for (int y = 0; y < h; ++y) {
    Byte* line = b.GetScanLine(y);
    for (int x = 0; x < bytes; ++x) line[x] = Byte(i++ * 7 + 1);
    // A 1-bit row's bits beyond the width are not pixels.
    if (pf == px1g && w % 8) line[bytes - 1] &= Byte(0xFF << (8 - w % 8));
  }
  return b;
}

// Compares the pixel bytes of each row and leaves out the padding after them, which may differ
// between equal images. The spare bits in a 1-bit row's last byte do count, which is why Numbered
// clears them.
bool SamePixels(const TPxBitmap& a, const TPxBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  const size_t bytes = size_t((Int64(a.Width()) * a.BitCount() + 7) / 8);
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.GetScanLine(y), b.GetScanLine(y), bytes) != 0) return false;
  return true;
}

// The expected bytes serve twice, as what the writer must produce and as what the reader is given,
// so an error made alike in both directions still shows.
struct ExactCase {
  const char* name;
  TPxPixelFormat pf;
  int w, h;
  RawLayout layout;
  Bytes expected;
};

// Numbered(3, 2, px24RGB) holds the bytes (blue, green, red) 1 8 15 | 22 29 36 | 43 50 57
// and 64 71 78 | 85 92 99 | 106 113 120 (each row padded to 12 bytes in the container).
const ExactCase kExact[] = {
    {"rgbInterleavedByBytes", px24RGB, 3, 2, {},
     {15, 8, 1, 36, 29, 22, 57, 50, 43, 78, 71, 64, 99, 92, 85, 120, 113, 106}},
    {"bgrInterleaved", px24RGB, 3, 2, {plInterleaved, coBGR},
     {1, 8, 15, 22, 29, 36, 43, 50, 57, 64, 71, 78, 85, 92, 99, 106, 113, 120}},
    {"rgbRowsOfDwords", px24RGB, 3, 2, {plInterleaved, coRGB, 32},
     {15, 8, 1, 36, 29, 22, 57, 50, 43, 0, 0, 0, 78, 71, 64, 99, 92, 85, 120, 113, 106, 0, 0, 0}},
    {"rgbPlanes", px24RGB, 3, 2, {plPlanar, coRGB},
     {15, 36, 57, 78, 99, 120, 8, 29, 50, 71, 92, 113, 1, 22, 43, 64, 85, 106}},
    {"bgrPlanesOfWords", px24RGB, 3, 1, {plPlanar, coBGR, 16}, {1, 22, 43, 0, 8, 29, 50, 0, 15, 36, 57, 0}},
    {"cmykPlanes", pxCMYK, 2, 1, {plPlanar, coRGB}, {1, 29, 8, 36, 15, 43, 22, 50}},
    {"cmykInterleavedKeepsItsOrder", pxCMYK, 1, 1, {}, {1, 8, 15, 22}},
    {"gray16", px16g, 2, 1, {}, {1, 8, 15, 22}},
    // The 48-bit container already holds red first.
    {"rgb48KeepsItsOrder", px48RGB, 1, 1, {}, {1, 8, 15, 22, 29, 36}},
    {"bgr48Swapped", px48RGB, 1, 1, {plInterleaved, coBGR}, {29, 36, 15, 22, 1, 8}},
    {"rgb48Planes", px48RGB, 2, 1, {plPlanar, coRGB}, {1, 8, 43, 50, 15, 22, 57, 64, 29, 36, 71, 78}},
    {"bits", px1g, 10, 1, {}, {1, 0}},
    // Alignments the formula would break on: none (0) pads nothing, 12 bits rounds the
    // padded bits up to whole bytes.
    {"alignZero", px8g, 3, 2, {plInterleaved, coRGB, 0}, {1, 8, 15, 22, 29, 36}},
    {"alignTwelve", px8g, 2, 2, {plInterleaved, coRGB, 12}, {1, 8, 0, 15, 22, 0}},
    {"alignOne", px8g, 2, 1, {plInterleaved, coRGB, 1}, {1, 8}},
};

class RawExactTest : public ::testing::TestWithParam<ExactCase> {};

TEST_P(RawExactTest, WritesTheBytesAndReadsThemBack) {
  const ExactCase& c = GetParam();
  TPxBitmap b = Numbered(c.w, c.h, c.pf);
  // Taken before the write, so that a channel swap done in place and not undone would be noticed.
  const TPxBitmap before = b;
  EXPECT_EQ(WriteRaw(b, c.layout), c.expected);
  EXPECT_TRUE(SamePixels(b, before)) << "the writer changed the caller's image";
  EXPECT_TRUE(SamePixels(ReadRaw(c.expected, c.w, c.h, c.pf, c.layout), b));
}

INSTANTIATE_TEST_SUITE_P(Layouts, RawExactTest, ::testing::ValuesIn(kExact),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RawPlanesTest, ProgressPerPlane) {
  // Progress moves once per plane and not once per row: with 3 rows and 3 planes the steps are 100
  // / 3 = 33, 200 / 3 = 66 and 100, after a first 0.
  for (auto [pf, steps] : {std::pair{px24RGB, std::vector<int>{0, 33, 66, 100}},
                           std::pair{pxCMYK, std::vector<int>{0, 25, 50, 75, 100}}}) {
    TPxBitmap b = Numbered(4, 3, pf);
    std::vector<int> written, read;
    const Bytes data = WriteRaw(b, {plPlanar}, &written);
    ReadRaw(data, 4, 3, pf, {plPlanar}, &read);
    EXPECT_EQ(written, steps);
    EXPECT_EQ(read, steps);
  }
}

TEST(RawTextTest, SamplesAsLines) {
  TPxBitmap gray(2, 1, px8g);
  gray.GetScanLine(0)[0] = 200;
  gray.GetScanLine(0)[1] = 7;
  EXPECT_EQ(WriteRaw(gray, {plInterleaved, coRGB, 8, dfTextDecimal}), Text("200\n7\n"));
  // Hexadecimal samples are four upper-case digits even for 8-bit pixels, so 200 becomes 00C8.
  EXPECT_EQ(WriteRaw(gray, {plInterleaved, coRGB, 8, dfTextHex}), Text("00C8\n0007\n"));

  TPxBitmap words(1, 1, px48RGB);
  // Index 2 is blue because this container holds red first. The other two samples are never set,
  // and the expected zeros rely on a new bitmap starting out cleared.
  reinterpret_cast<Word*>(words.GetScanLine(0))[2] = 0xBEEF;  // the blue sample
  EXPECT_EQ(WriteRaw(words, {plInterleaved, coRGB, 8, dfTextHex}), Text("0000\n0000\nBEEF\n"));
  EXPECT_EQ(WriteRaw(words, {plInterleaved, coBGR, 8, dfTextDecimal}), Text("48879\n0\n0\n"));
}

struct TextCase {
  const char* name;
  TPxPixelFormat pf;
  TIOBMPRAWDataFormat format;
  std::string text;
  // The count also sets the bitmap's width, so listing more samples than the text holds asks the
  // reader to go past the end.
  std::vector<int> samples;  // of the first row, as stored in the container
};

class RawTextReadTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(RawTextReadTest, ReadsTheSamples) {
  const TextCase& c = GetParam();
  const TPxBitmap b = ReadRaw(Text(c.text), int(c.samples.size()), 1, c.pf, {plInterleaved, coBGR, 8, c.format});
  for (size_t i = 0; i < c.samples.size(); ++i) {
    const int got = c.pf == px16g ? reinterpret_cast<const Word*>(b.GetScanLine(0))[i] : b.GetScanLine(0)[i];
    EXPECT_EQ(got, c.samples[i]) << i;
  }
}

// Traced values: 300 keeps 300 - 256 = 44 in a byte, and 70000 keeps 4464 in a word. In the long
// run the 34 digits are 33 zeros and the 1, giving 1; the 2 is dropped, and 3 starts the next
// sample.
INSTANTIATE_TEST_SUITE_P(
    Text, RawTextReadTest,
    ::testing::Values(
        // A lower-case letter ends a hexadecimal sample and is dropped with it.
        TextCase{"hexLowerCaseSplits", px8g, dfTextHex, "00c8\n", {0, 8}},
        TextCase{"hexKeepsLowBits", px8g, dfTextHex, "1FF\n", {0xFF}},
        // Anything before a number is skipped; a byte keeps the low 8 bits of the value.
        TextCase{"decimalAnySeparator", px8g, dfTextDecimal, "x 12;;300\r\n", {12, 44, 0}},
        TextCase{"decimalTooBigIsZero", px8g, dfTextDecimal, "99999999999 5", {0, 5}},
        TextCase{"decimalWords", px16g, dfTextDecimal, "65535\n70000\n", {65535, 70000 & 0xFFFF}},
        // A run of 34 digits is cut; the 35th byte goes with it.
        TextCase{"longRunCut", px8g, dfTextDecimal, std::string(33, '0') + "12" + "3\n4", {1, 3, 4}},
        TextCase{"pastTheEndIsZero", px8g, dfTextDecimal, "9", {9, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Floats written as text read back, fractions and signs included (a reader of bare digit
// runs would split 0.25 into 0 and 25).
TEST(RawTextTest, FloatsRoundTripInDecimalText) {
  TPxBitmap b(5, 1, px32f);
  const float values[] = {0.25f, -1.5f, 1e-5f, 0.1f, 1.0f};
  std::memcpy(b.GetScanLine(0), values, sizeof values);
  const Bytes text = WriteRaw(b, {plInterleaved, coRGB, 8, dfTextDecimal});
  // The first ten characters are exactly two lines of five, newline included. The later values are
  // checked only by reading them back, so their spelling is left open.
  EXPECT_EQ(std::string(text.begin(), text.begin() + 10), "0.25\n-1.5\n");
  const TPxBitmap back = ReadRaw(text, 5, 1, px32f, {plInterleaved, coRGB, 8, dfTextDecimal});
  // A bitwise comparison: the text must carry enough digits to restore even 0.1f exactly, not just
  // closely.
  EXPECT_EQ(std::memcmp(back.GetScanLine(0), values, sizeof values), 0);
  // Comma decimals from other locales read too.
  const TPxBitmap comma = ReadRaw(Text("2,5\n"), 1, 1, px32f, {plInterleaved, coRGB, 8, dfTextDecimal});
  EXPECT_EQ(reinterpret_cast<const float*>(comma.GetScanLine(0))[0], 2.5f);
}

TEST(RawTextTest, HexadecimalFloatsAreRefused) {
  TPxBitmap b(1, 1, px32f);
  const Bytes data = Text("0001\n");
  TPxMemStream s(data.data(), Int64(data.size()));
  TIOParamsVals p;
  SetLayout(p, {plInterleaved, coRGB, 8, dfTextHex});
  ProgressProbe progress;
  // This refusal arrives as an exception with a fixed message, unlike the failed save further
  // down, which is reported as an abort through the progress record.
  try {
    DecodeBmpRaw(s, b, p, progress.rec);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Format unsupported");
  }
}

TEST(RawTextTest, BitsAreOneSampleEach) {
  TPxBitmap b(3, 1, px1g);
  b.GetScanLine(0)[0] = 0xA0;  // white, black, white
  const Bytes text = WriteRaw(b, {plInterleaved, coRGB, 8, dfTextDecimal});
  EXPECT_EQ(text, Text("1\n0\n1\n"));
  // The leftmost pixel is the highest bit, so 1, 0, 1 gives 0xA0. The mask 0xE0 keeps the three
  // pixels and ignores the five spare bits.
  EXPECT_EQ(ReadRaw(text, 3, 1, px1g, {plInterleaved, coRGB, 8, dfTextDecimal}).GetScanLine(0)[0] & 0xE0, 0xA0);
}

TEST(RawReaderTest, HeaderSkippedAndShortDataKeepsTheRest) {
  // The header filler differs from every sample, so reading from a wrong offset would show. Five
  // samples follow for six pixels.
  Bytes data(54, 0xEE);
  for (Byte v : {10, 20, 30, 40, 50}) data.push_back(v);
  TPxBitmap b(3, 2, px8g);
  // A known fill makes the pixel that gets no data recognisable: it must still be 99 afterwards.
  b.Fill(RGBToColor(99, 99, 99));
  TPxMemStream s(data.data(), Int64(data.size()));
  TIOParamsVals p;
  SetLayout(p, {plInterleaved, coRGB, 8, dfBinary, 54});
  ProgressProbe progress;
  DecodeBmpRaw(s, b, p, progress.rec);
  EXPECT_EQ(Bytes(b.GetScanLine(0), b.GetScanLine(0) + 3), (Bytes{10, 20, 30}));
  EXPECT_EQ(Bytes(b.GetScanLine(1), b.GetScanLine(1) + 3), (Bytes{40, 50, 99}));
  // The first of two rows reports 50. The second gets 2 of its 3 bytes, and no 100 follows.
  EXPECT_EQ(progress.reports, (std::vector<int>{0, 50}));
}

// Such formats are passed over quietly: the writer puts out nothing and does not abort, and the
// reader leaves both the pixels and the stream position where they were.
TEST(RawCodecTest, FormatsWithoutALayoutMoveNothing) {
  for (TPxPixelFormat pf : {pxCIELab, px32RGB}) {
    TPxBitmap b = Numbered(2, 2, pf);
    const TPxBitmap before = b;
    EXPECT_TRUE(WriteRaw(b, {}).empty());
    const Bytes data(64, 0x55);
    TPxMemStream s(data.data(), Int64(data.size()));
    TIOParamsVals p;
    ProgressProbe progress;
    DecodeBmpRaw(s, b, p, progress.rec);
    EXPECT_TRUE(SamePixels(b, before));
    EXPECT_EQ(s.Position(), 0);
  }
}

TEST(RawWriterTest, AStreamThatRefusesBytesFailsTheSave) {
  TPxBitmap b = Numbered(3, 2, px24RGB);
  const Byte none = 0;
  // A memory stream over zero bytes has no room for a write, so the first row cannot be stored.
  TPxMemStream read_only(&none, 0);
  TIOParamsVals p;
  ProgressProbe progress;
  EncodeBmpRaw(read_only, b, p, progress.rec);
  EXPECT_TRUE(progress.Aborted());
}

struct MagickCase {
  const char* name;
  TPxPixelFormat pf;
  RawLayout layout;
  // The file name is appended directly, so the string has to end with the format prefix and its
  // colon.
  const char* magick;  // ImageMagick's raw format for the same layout
};

const MagickCase kMagick[] = {
    {"rgb", px24RGB, {}, "-depth 8 rgb:"},
    {"bgr", px24RGB, {plInterleaved, coBGR}, "-depth 8 bgr:"},
    {"rgbPlanes", px24RGB, {plPlanar, coRGB}, "-depth 8 -interlace plane rgb:"},
    {"rgb16", px48RGB, {}, "-depth 16 -endian LSB rgb:"},
    {"gray", px8g, {}, "-depth 8 gray:"},
    {"gray16", px16g, {}, "-depth 16 -endian LSB gray:"},
};

class RawMagickTest : public ::testing::TestWithParam<MagickCase> {};

// The tool's raw data reads to the tool's pixels, and ours reads in the tool to ours.
TEST_P(RawMagickTest, ExchangesDataWithImageMagick) {
  const MagickCase& c = GetParam();
  TempDir dir;
  // An odd width makes a 24-bit row 39 bytes, so row padding in the container that leaked into the
  // data would break the comparison.
  const std::string picture = MakeToolPicture(dir, "p.png", 13, 7);
  const std::string size = " -size 13x7 ";
  const std::string type = c.pf == px8g || c.pf == px16g ? " -colorspace gray" : "";
  // The second command reads the raw file rather than the picture, so both readers start from the
  // same bytes. It needs the size spelled out, as the data state none. The 16-bit output gives one
  // scale for all cases.
  ASSERT_EQ(bwtest::Run(std::string(kConvert) + " " + Quote(picture) + type + " " + c.magick + Quote(dir.file("t.raw")) +
                        " && " + kConvert + size + c.magick + Quote(dir.file("t.raw")) + " -depth 16 " +
                        Quote(dir.file("t.pnm")))
                .exit_code,
            0);
  const TPxBitmap ours = ReadRaw(ReadFileBytes(dir.file("t.raw")), 13, 7, c.pf, c.layout);
  PnmImage tool;
  ASSERT_TRUE(ReadPnm(dir.file("t.pnm"), tool));
  const bool wide = c.pf == px48RGB || c.pf == px16g;
  int worst = 0;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x)
      for (int ch = 0; ch < tool.channels; ++ch) {
        const Byte* line = ours.GetScanLine(y);
        int v = 0;
        switch (c.pf) {
          // Channel 0 is red, but the 24-bit container holds blue first, hence 2 - ch. Multiplying
          // by 257 widens a byte to 16 bits exactly: 255 becomes 65535.
          case px24RGB: v = line[x * 3 + 2 - ch] * 257; break;
          case px48RGB: v = reinterpret_cast<const Word*>(line)[x * 3 + ch]; break;
          case px16g: v = reinterpret_cast<const Word*>(line)[x]; break;
          default: v = line[x] * 257; break;
        }
        worst = std::max(worst, std::abs(v - int(tool.at(x, y, ch))));
      }
  EXPECT_EQ(worst, 0) << (wide ? "16-bit" : "8-bit");

  TPxBitmap copy = ours;
  WriteFileBytes(dir.file("ours.raw"), WriteRaw(copy, c.layout));
  // Identical files prove the other direction without running the tool again, since it would read
  // the same bytes.
  EXPECT_EQ(ReadFileBytes(dir.file("ours.raw")), ReadFileBytes(dir.file("t.raw")));
}

INSTANTIATE_TEST_SUITE_P(ImageMagick, RawMagickTest, ::testing::ValuesIn(kMagick),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bwtest
