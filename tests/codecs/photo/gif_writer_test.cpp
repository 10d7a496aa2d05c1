// The one-frame GIF writer: giftext accepts what it writes and ImageMagick decodes it to the
// pixels written.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "gif_test_util.h"

namespace {

using bwtest::Quote;


// Writes bitmaps with EncodeGif and checks the result from outside: giftext judges the structure,
// ImageMagick the pixels, and single bytes are compared where the layout matters. The
// parameterised test takes bitmaps from WriteCases, writes each to a temporary file and compares
// it with its source; the later tests encode to memory through EncodeToBytes. The test colours
// repeat only after 256 steps, because an odd factor modulo 256 gives a different byte for each
// index. No picture needs more colours than a GIF table holds, so exact equality can be asked for.
TRGB ColourOf(int i) { return TRGB{Byte(i * 37), Byte(i * 91 + 7), Byte(i * 53 + 11)}; }

// The picture uses at most the given number of colours, which must be above zero. With two colours
// the formula gives a checkerboard, since 7x + 3y is odd exactly when x + y is.
TPxBitmap Picture(int w, int h, int colours) {
  TPxBitmap b(w, h, px24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TRGB c = ColourOf((x * 7 + y * 3) % colours);
      std::memcpy(b.GetScanLine(y) + x * 3, &c, 3);
    }
  return b;
}

void AddAlpha(TPxBitmap& b) {
  TPxBitmap& a = b.AlphaChannel();
  // The pattern mixes transparent, half transparent and opaque pixels: in row 0, x = 0 gets 0, x =
  // 5 gets 128 and x = 1 gets 255. GIF has no partial alpha, so the value 128 tests how the writer
  // rounds it.
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) a.GetScanLine(y)[x] = (x + y) % 3 == 0 ? 0 : (x % 5 == 0 ? 128 : 255);
  b.SetFull(false);
}

// make is a function so that the bitmap is built when the test runs and not while the cases are
// being registered.
struct WriteCase {
  const char* name;
  std::function<TPxBitmap()> make;
  int bits_per_sample;
  bool interlaced;
};

std::vector<WriteCase> WriteCases() {
  return {
      {"colours_200_at_8_bits", [] { return Picture(40, 30, 200); }, 8, false},
      {"colours_16_at_4_bits", [] { return Picture(23, 17, 16); }, 4, false},
      {"interlaced", [] { return Picture(31, 29, 90); }, 8, true},
      // A GIF table holds at most 256 entries: more bits per sample are written at 8.
      {"sixteen_bits_at_8_bits", [] { return Picture(20, 12, 150); }, 16, false},
      {"one_bit",
       [] {
         TPxBitmap b(13, 5, px1g);
         // Thirteen one-bit pixels take two bytes per row, of which the last three bits are
         // padding. Row 1 starts with 0xA5 ^ 0x11 = 0xB4, so the rows differ from each other.
         for (int y = 0; y < 5; ++y)
           for (int x = 0; x < 2; ++x) b.GetScanLine(y)[x] = Byte(0xA5 ^ (y * 17) ^ x);
         return b;
       },
       1, false},
      {"two_colours_at_1_bit", [] { return Picture(10, 6, 2); }, 1, false},
      {"palette_image",
       [] {
         TPxBitmap b(11, 7, px8p);
         for (int i = 0; i < 16; ++i) b.SetPalette(i, ColourOf(i));
         b.SetPaletteUsed(16);
         for (int y = 0; y < 7; ++y)
           for (int x = 0; x < 11; ++x) b.GetScanLine(y)[x] = Byte((x + 2 * y) % 16);
         return b;
       },
       8, false},
      // Four colours spread over a palette of 256 entries fit a table of 4 once mapped.
      {"scattered_palette_at_2_bits",
       [] {
         TPxBitmap b(11, 7, px8p);
         // Three of these indexes do not fit in two bits, so writing them unmapped could not give
         // the right colours.
         const Byte used[4] = {0, 5, 77, 200};
         for (int i = 0; i < 256; ++i) b.SetPalette(i, ColourOf(i));
         b.SetPaletteUsed(256);
         for (int y = 0; y < 7; ++y)
           for (int x = 0; x < 11; ++x) b.GetScanLine(y)[x] = used[(x + 2 * y) % 4];
         return b;
       },
       2, false},
      {"alpha_channel",
       [] {
         TPxBitmap b = Picture(19, 11, 60);
         AddAlpha(b);
         return b;
       },
       8, false},
      // A one-bit frame with transparency needs a third entry, so it is written with two bits.
      {"two_colours_with_alpha_at_1_bit",
       [] {
         TPxBitmap b = Picture(9, 9, 2);
         AddAlpha(b);
         return b;
       },
       1, false},
  };
}

class GifWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(GifWriteTest, GiftextAcceptsItAndImageMagickReadsThePixelsBack) {
  giftest::InstallCoders();
  const WriteCase& c = GetParam();
  TPxBitmap bitmap = c.make();
  TIOParamsVals params;
  params.SetBitsPerSample(c.bits_per_sample);
  params.SetGIF_Interlaced(c.interlaced);
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  bwtest::TempDir dir;
  const std::string path = dir.file("w.gif");
  {
    // The inner block closes the file before giftext and ImageMagick open it by name; until then
    // its data need not be complete on disk.
    TPxWideFileStream file(path, fmCreate);
    EncodeGif(file, bitmap, params, progress);
  }
  ASSERT_FALSE(abort);
  const bwtest::CommandResult text = bwtest::Run("giftext " + Quote(path), true);
  EXPECT_EQ(text.exit_code, 0) << text.out;
  EXPECT_NE(text.out.find("GIF file terminated normally"), std::string::npos) << text.out;
  // Compares in both directions: the interlace note must appear when asked for and must be missing
  // otherwise.
  EXPECT_EQ(text.out.find("Image is Interlaced") != std::string::npos, c.interlaced);

  const bwtest::RgbaFrame theirs = bwtest::MagickDecode(path, 0);
  const bwtest::RgbaFrame source = bwtest::BitmapFrame(bitmap);
  ASSERT_EQ(theirs.width, source.width);
  ASSERT_EQ(theirs.height, source.height);
  // The writer itself records in the parameters whether it used a transparent colour; the test
  // never set that flag.
  EXPECT_EQ(params.GIF_FlagTranspColor(), bitmap.HasAlphaChannel());
  for (size_t i = 0; i < source.alpha.size(); ++i) {
    // Everything that is not fully opaque, 128 included, has to come back as transparent. The
    // colour under such a pixel is lost in the file, so it is not compared.
    if (source.alpha[i] != 255) {
      EXPECT_EQ(theirs.alpha[i], 0) << "pixel " << i;
      continue;
    }
    ASSERT_EQ(theirs.alpha[i], 255) << "pixel " << i;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(theirs.rgb[i * 3 + k], source.rgb[i * 3 + k]) << "pixel " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, GifWriteTest, ::testing::ValuesIn(WriteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Returns whatever was written, also after an abort, so a caller that expects a failure has to
// pass aborted to see it.
std::vector<uint8_t> EncodeToBytes(TPxBitmap& bitmap, TIOParamsVals& params, bool* aborted = nullptr) {
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  TMemoryStream out;
  EncodeGif(out, bitmap, params, progress);
  if (aborted) *aborted = abort;
  return std::vector<uint8_t>(out.Memory(), out.Memory() + out.Size());
}

TEST(GifWriter, AlphaAtEightBitsReservesTheLastOfTwoHundredFiftySixEntries) {
  giftest::InstallCoders();
  TPxBitmap bitmap = Picture(8, 8, 30);
  AddAlpha(bitmap);
  TIOParamsVals params;
  params.SetBitsPerSample(8);
  const std::vector<uint8_t> gif = EncodeToBytes(bitmap, params);
  // The header and screen descriptor take 13 bytes, the table 256 x 3 = 768 and the graphic
  // control 8. The check keeps the indexes below inside the vector.
  ASSERT_GT(gif.size(), 13u + 768u + 8u);
  // 0xF7 is the table flag 0x80 with the size value 7 in both bit fields, and 2 << 7 is 256.
  EXPECT_EQ(gif[10], 0xF7);  // global table of 256 entries
  const size_t gce = 13 + 768;
  EXPECT_EQ(gif[gce], 0x21);
  EXPECT_EQ(gif[gce + 1], 0xF9);
  EXPECT_EQ(gif[gce + 3] & 1, 1);
  // Entry 255 is transparent although the picture has only 30 colours: the place is fixed by the
  // table size and not by the number of colours used.
  EXPECT_EQ(gif[gce + 6], 255);
  EXPECT_TRUE(params.GIF_FlagTranspColor());
}

TEST(GifWriter, CommentsGoIntoSubBlocksOfAtMost255Bytes) {
  giftest::InstallCoders();
  TPxBitmap bitmap = Picture(4, 4, 4);
  TIOParamsVals params;
  // 300 characters do not fit in one sub-block and split into 255 and 45.
  const std::string long_comment(300, 'c');
  params.fGIF_Comments.Add(long_comment);
  params.fGIF_Comments.Add("");
  params.fGIF_Comments.Add("end");
  const std::vector<uint8_t> gif = EncodeToBytes(bitmap, params);
  // ... 0x21 0xFE, 255 bytes, 45 bytes, 3 bytes, 0x00, trailer: the empty comment adds no
  // sub-block, which would end the extension early.
  const size_t tail = 2 + 1 + 255 + 1 + 45 + 1 + 3 + 1 + 1;
  // The tail is 310 bytes long. Counting back from the end spares the test from knowing the size
  // of the image data before it.
  ASSERT_GT(gif.size(), tail);
  const uint8_t* t = gif.data() + gif.size() - tail;
  EXPECT_EQ(t[0], 0x21);
  EXPECT_EQ(t[1], 0xFE);
  EXPECT_EQ(t[2], 255);
  EXPECT_EQ(t[3 + 255], 45);
  EXPECT_EQ(t[4 + 255 + 45], 3);
  EXPECT_EQ(t[tail - 2], 0);
  EXPECT_EQ(t[tail - 1], 0x3B);

  bwtest::TempDir dir;
  const std::string path = dir.file("c.gif");
  bwtest::WriteFileBytes(path, gif);
  const bwtest::CommandResult text = bwtest::Run("giftext " + Quote(path), true);
  EXPECT_NE(text.out.find("GIF file terminated normally"), std::string::npos) << text.out;
  // exiftool joins the sub-blocks without a separator, so the long comment is whole again and
  // "end" follows it directly.
  EXPECT_EQ(bwtest::Run("exiftool -s3 -Comment " + Quote(path)).out, long_comment + "end\n");
  // Our reader gives one entry per sub-block.
  const giftest::Decoded d = giftest::DecodeBytes(gif, 0);
  // The split shows here: the entries are 255 characters, 45 characters and "end", so a long
  // comment does not come back as one entry.
  ASSERT_EQ(d.params->GIF_Comments().Count(), 3);
  EXPECT_EQ(d.params->GIF_Comments()[1], std::string(45, 'c'));
}

TEST(GifWriter, WithoutCommentsTheTrailerFollowsTheImageData) {
  giftest::InstallCoders();
  TPxBitmap bitmap = Picture(4, 4, 4);
  TIOParamsVals params;
  // An empty comment is the only one, so no extension may be written at all, not even one without
  // sub-blocks.
  params.fGIF_Comments.Add("");
  const std::vector<uint8_t> gif = EncodeToBytes(bitmap, params);
  ASSERT_GE(gif.size(), 2u);
  // The image data's zero terminator, then the trailer.
  EXPECT_EQ(std::vector<uint8_t>(gif.end() - 2, gif.end()), (std::vector<uint8_t>{0x00, 0x3B}));
  bwtest::TempDir dir;
  bwtest::WriteFileBytes(dir.file("n.gif"), gif);
  const bwtest::CommandResult text = bwtest::Run("giftext " + Quote(dir.file("n.gif")), true);
  EXPECT_EQ(text.exit_code, 0) << text.out;
  EXPECT_EQ(text.out.find("comment"), std::string::npos) << text.out;
}

// A version text that names no GIF signature would make a file no reader opens.
TEST(GifWriter, VersionTextIsUsedOnlyWhenItIsAGifSignature) {
  giftest::InstallCoders();
  TPxBitmap bitmap = Picture(4, 4, 4);
  // The first six characters decide, so text after a valid signature is cut off. Empty or foreign
  // text falls back to GIF89a.
  for (const auto& [version, signature] : std::vector<std::pair<std::string, std::string>>{
           {"GIF87a", "GIF87a"}, {"GIF89a and more", "GIF89a"}, {"", "GIF89a"}, {"PNG", "GIF89a"}}) {
    TIOParamsVals params;
    params.SetGIF_Version(version);
    const std::vector<uint8_t> gif = EncodeToBytes(bitmap, params);
    ASSERT_GE(gif.size(), 6u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), signature) << version;
  }
}

TEST(GifWriter, ImageLargerThanAGifCanHoldIsRefused) {
  giftest::InstallCoders();
  // GIF stores a width in 16 bits, at most 65,535. Cut to that size, 70,000 would turn into 4,464,
  // so the writer has to refuse. A single row keeps the bitmap small.
  TPxBitmap bitmap(70000, 1, px8g);
  TIOParamsVals params;
  bool aborted = false;
  EncodeToBytes(bitmap, params, &aborted);
  EXPECT_TRUE(aborted);
}

}  // namespace
