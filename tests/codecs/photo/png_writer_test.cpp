// The PNG writer: pngcheck accepts what it writes, the header says what was asked for, and
// ImageMagick decodes the pixels written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/core/text.h"
#include "png_test_util.h"
#include "tests/support/full_disk_stream.h"

namespace {

using bwtest::Quote;

// The first member of TRGB is blue, then green and red. The casts wrap at 256 and the factors are
// odd, so indexes 0 to 255 give 256 different colours and index 256 repeats index 0. Index 20 has
// blue 20 * 37 = 740, stored as 228.
TRGB ColourOf(int i) { return TRGB{Byte(i * 37), Byte(i * 91 + 7), Byte(i * 53 + 11)}; }

// The colour count is an upper limit: it wraps the index x * 7 + y * 3, and a small picture may
// not reach it. With gray set, blue is copied to the other two channels, so up to 256 gray levels
// remain distinct.
TPxBitmap Picture(int w, int h, int colours, bool gray = false) {
  TPxBitmap b(w, h, px24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      TRGB c = ColourOf((x * 7 + y * 3) % colours);
      if (gray) c.g = c.r = c.b;
      // Copies the three bytes as they lie in TRGB, so the struct's member order has to match the
      // byte order of a px24RGB row.
      std::memcpy(b.GetScanLine(y) + x * 3, &c, 3);
    }
  return b;
}

// Mixes the three kinds of alpha: pixel (0,0) gets 0, (3,0) gets 100 and (1,0) gets 255. The
// diagonal of zeros is tested first, so it wins where x is also a multiple of 3.
std::unique_ptr<TPxMask> PartialMask(int w, int h) {
  auto m = std::make_unique<TPxMask>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m->SetPixel(x, y, (x + y) % 4 == 0 ? 0 : (x % 3 == 0 ? 100 : 255));
  return m;
}

// One row of the table: the source picture and mask, then the samples, bits and interlacing asked
// for, then the colour type and depth the header must show. At most one of the two mask flags is
// set in a row.
struct WriteCase {
  const char* name;
  std::function<TPxBitmap()> make;
  bool partial_mask;
  bool full_mask;
  Integer samples, bits;
  bool interlaced;
  int color_type, depth;
  // The encoder may change the depth in the caller's parameters; this is the value they must hold
  // afterwards, such as 8 where 4 was asked for.
  Integer bits_after;
};

// The expected types are PNG's own numbers: 0 gray, 2 RGB, 3 palette, 6 RGB with alpha. An
// entirely opaque mask must not add an alpha channel, so that row expects 2, not 6.
std::vector<WriteCase> WriteCases() {
  // The highest index is 36 * 7 + 20 * 3 = 312, so a limit of 1000 never wraps it.
  const auto rgb = [] { return Picture(37, 21, 1000); };
  return {
      {"rgb", rgb, false, false, 3, 8, false, 2, 8, 8},
      {"rgb_partial_mask", rgb, true, false, 3, 8, false, 6, 8, 8},
      {"rgb_full_mask", rgb, false, true, 3, 8, false, 2, 8, 8},
      {"rgb_interlaced", rgb, true, false, 3, 8, true, 6, 8, 8},
      {"gray_picture", [] { return Picture(30, 20, 256, true); }, false, false, 1, 8, false, 0, 8, 8},
      {"palette_picture", [] { return Picture(30, 20, 150); }, false, false, 1, 8, true, 3, 8, 8},
      {"four_bits_become_eight", [] { return Picture(30, 20, 12); }, false, false, 1, 4, false, 3, 8, 8},
      {"palette_with_mask", [] { return Picture(30, 20, 40); }, true, false, 1, 8, false, 3, 8, 8},
      {"one_bit_container",
       [] {
         // 21 pixels take three bytes a row, the last with three bits of padding. The inner loop
         // counts bytes, not pixels, and fills the padding too.
         TPxBitmap b(21, 5, px1g);
         for (int y = 0; y < 5; ++y)
           for (int x = 0; x < 3; ++x) b.GetScanLine(y)[x] = Byte(0x5A ^ (y * 29) ^ x);
         return b;
       },
       false, false, 1, 1, false, 0, 1, 1},
      // White met first: the darker colour still becomes black.
      {"white_first_two_colours",
       [] {
         TPxBitmap b(9, 4, px24RGB);
         b.Fill(clWhite);
         b.FillRect(3, 1, 6, 2, clBlack);
         return b;
       },
       false, false, 1, 1, false, 0, 1, 1},
      {"gray_container_8",
       [] {
         // 16 by 16 pixels hold each byte value from 0 to 255 exactly once.
         TPxBitmap b(16, 16, px8g);
         for (int y = 0; y < 16; ++y)
           for (int x = 0; x < 16; ++x) b.GetScanLine(y)[x] = Byte(y * 16 + x);
         return b;
       },
       false, false, 1, 8, false, 0, 8, 8},
      {"palette_container",
       [] {
         // The indexes run up to 10 + 3 * 6 = 28 before the modulo, so all 20 palette entries
         // occur and none beyond them.
         TPxBitmap b(11, 7, px8p);
         for (int i = 0; i < 20; ++i) b.SetPalette(i, ColourOf(i));
         b.SetPaletteUsed(20);
         for (int y = 0; y < 7; ++y)
           for (int x = 0; x < 11; ++x) b.GetScanLine(y)[x] = Byte((x + 3 * y) % 20);
         return b;
       },
       false, false, 1, 8, false, 3, 8, 8},
      // Colour output from a gray container goes through its 24-bit form.
      {"gray_container_as_rgb",
       [] {
         TPxBitmap b(13, 6, px8g);
         for (int y = 0; y < 6; ++y)
           for (int x = 0; x < 13; ++x) b.GetScanLine(y)[x] = Byte(x * 19 + y * 7);
         return b;
       },
       false, false, 3, 8, false, 2, 8, 8},
  };
}

struct Written {
  std::vector<uint8_t> bytes;
  bool aborted = false;
};

// Runs the encoder into memory without a progress callback. The parameters are passed by reference
// because callers check what the encoder wrote back; exceptions pass through to the caller.
Written Encode(TPxBitmap& bitmap, TIOParamsVals& params, const TPxMask* mask) {
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  TMemoryStream out;
  EncodePng(out, bitmap, params, progress, mask);
  // The bytes are copied here because the stream is destroyed on return.
  return {std::vector<uint8_t>(out.Memory(), out.Memory() + out.Size()), abort};
}

// Needs both a zero exit code and the success message. The report is handed out even on failure,
// so a test can print it or search it for a chunk name.
bool PngcheckAccepts(const std::string& path, std::string* out = nullptr) {
  const bwtest::CommandResult r = bwtest::Run("pngcheck -v -t " + Quote(path), true);
  if (out) *out = r.out;
  return r.exit_code == 0 && r.out.find("No errors detected") != std::string::npos;
}

class PngWriteTest : public ::testing::TestWithParam<WriteCase> {};

// Checks the result with two outside programs rather than this project's decoder, so a mistake
// shared by writer and reader can't cancel itself out.
TEST_P(PngWriteTest, PngcheckAcceptsItAndImageMagickReadsThePixelsBack) {
  const WriteCase& c = GetParam();
  TPxBitmap bitmap = c.make();
  // Stays null when the case has no mask, and the encoder is then given a null pointer.
  std::unique_ptr<TPxMask> mask;
  if (c.partial_mask) mask = PartialMask(bitmap.Width(), bitmap.Height());
  if (c.full_mask) mask = std::make_unique<TPxMask>(bitmap.Width(), bitmap.Height());
  TIOParamsVals params;
  params.SetSamplesPerPixel(c.samples);
  params.SetBitsPerSample(c.bits);
  params.SetPNG_Interlaced(c.interlaced);
  const Written w = Encode(bitmap, params, mask.get());
  ASSERT_FALSE(w.aborted);
  EXPECT_EQ(params.BitsPerSample(), c.bits_after);
  const pngtest::Header h = pngtest::HeaderOf(w.bytes);
  EXPECT_EQ(h.color_type, c.color_type);
  EXPECT_EQ(h.depth, c.depth);
  EXPECT_EQ(h.interlace, c.interlaced ? 1 : 0);

  bwtest::TempDir dir;
  const std::string path = dir.file("w.png");
  bwtest::WriteFileBytes(path, w.bytes);
  std::string report;
  EXPECT_TRUE(PngcheckAccepts(path, &report)) << report;

  const bwtest::RgbaFrame theirs = bwtest::MagickDecode(path);
  const bwtest::RgbaFrame source = bwtest::BitmapFrame(bitmap);
  // The sizes must stop the test when they differ: the loop below indexes the decoded frame by the
  // source's pixel count.
  ASSERT_EQ(theirs.width, source.width);
  ASSERT_EQ(theirs.height, source.height);
  for (size_t i = 0; i < source.alpha.size(); ++i) {
    const int x = int(i) % source.width, y = int(i) / source.width;
    // Without a mask, or with the full one, each pixel must come back opaque.
    const Byte alpha = mask && !c.full_mask ? mask->GetPixel(x, y) : 255;
    // A palette keeps only opaque and fully transparent pixels.
    const Byte expected = c.color_type == 3 && alpha != 255 ? 0 : alpha;
    ASSERT_EQ(theirs.alpha[i], expected) << "pixel " << i;
    // The colour under a fully transparent pixel is not compared. In a palette image this covers
    // mask value 100 as well, which is expected as 0.
    if (expected == 0) continue;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(theirs.rgb[i * 3 + k], source.rgb[i * 3 + k]) << "pixel " << i;
  }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Sources, PngWriteTest, ::testing::ValuesIn(WriteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngWriter, SixteenBitGrayReadsAndWritesBackEveryBit) {
  bwtest::TempDir dir;
  const std::string source = dir.file("g16.png");
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) +
                        " -size 40x9 gradient:gray3-gray97 -depth 16 -define png:color-type=0 " + Quote(source)).exit_code, 0);
  // Native format is requested so that the 16-bit samples can be compared directly. The parameters
  // filled in by this decode are then passed to the encoder unchanged.
  pngtest::Decoded d = pngtest::DecodeFile(source, true);
  ASSERT_EQ(d.bitmap.PixelFormat(), px16g);
  const Written w = Encode(d.bitmap, *d.params, nullptr);
  ASSERT_FALSE(w.aborted);
  EXPECT_EQ(pngtest::HeaderOf(w.bytes).depth, 16);
  EXPECT_EQ(pngtest::HeaderOf(w.bytes).color_type, 0);
  const pngtest::Decoded again = pngtest::DecodeBytes(w.bytes, true);
  ASSERT_EQ(again.bitmap.PixelFormat(), px16g);
  // Compares two bytes per pixel, 80 for a row of 40, and leaves out any padding after them.
  for (int y = 0; y < d.bitmap.Height(); ++y)
    ASSERT_EQ(std::memcmp(again.bitmap.GetScanLine(y), d.bitmap.GetScanLine(y), size_t(d.bitmap.Width()) * 2), 0);
}

TEST(PngWriter, FilterAndCompressionChoices) {
  TPxBitmap bitmap = Picture(200, 100, 50);
  TIOParamsVals plain, packed;
  plain.SetPNG_Compression(0);
  packed.SetPNG_Filter(ioPNG_FILTER_ALL);
  packed.SetPNG_Compression(9);
  const Written a = Encode(bitmap, plain, nullptr), b = Encode(bitmap, packed, nullptr);
  bwtest::TempDir dir;
  bwtest::WriteFileBytes(dir.file("b.png"), b.bytes);
  EXPECT_TRUE(PngcheckAccepts(dir.file("b.png")));
  // Strongest compression has to come in below a quarter of the size at level 0.
  EXPECT_LT(b.bytes.size() * 4, a.bytes.size());
  // Byte 30 is the first byte of pixel 10, whose colour index is (70 + 150) % 50 = 20.
  EXPECT_EQ(pngtest::DecodeBytes(b.bytes).bitmap.GetScanLine(50)[30], bitmap.GetScanLine(50)[30]);
}

TEST(PngWriter, ResolutionBackgroundAndTextComeBack) {
  TPxBitmap bitmap = Picture(8, 8, 1000);
  TIOParamsVals params;
  // PNG stores resolution as whole pixels per metre. 72 dpi is about 2834.6, so the value must
  // survive rounding in both directions.
  params.SetDpiX(72);
  params.SetDpiY(150);
  params.SetPNG_Background(TRGB{30, 20, 10});
  const std::string long_key(100, 'k');
  // Of the five keys three survive: outer blanks are trimmed and inner runs become one space, keys
  // with nothing printable are dropped with their values, and 100 characters are cut to PNG's
  // limit of 79.
  const std::vector<std::pair<std::string, std::string>> text{
      {"Title", "Caf\u00e9"}, {"  two  \t words ", "x"}, {"", "dropped"}, {"\x01\x02", "dropped"}, {long_key, "long"}};
  // Keys and values are parallel lists matched by index, so they have to be added in pairs.
  for (const auto& [k, v] : text) {
    params.fPNG_TextKeys.Add(k);
    params.fPNG_TextValues.Add(v);
  }
  const Written w = Encode(bitmap, params, nullptr);
  ASSERT_FALSE(w.aborted);
  bwtest::TempDir dir;
  bwtest::WriteFileBytes(dir.file("t.png"), w.bytes);
  std::string report;
  EXPECT_TRUE(PngcheckAccepts(dir.file("t.png"), &report)) << report;
  const pngtest::Decoded d = pngtest::DecodeBytes(w.bytes);
  EXPECT_EQ(d.params->DpiX(), 72);
  EXPECT_EQ(d.params->DpiY(), 150);
  EXPECT_EQ(d.params->PNG_Background(), (TRGB{30, 20, 10}));
  ASSERT_EQ(d.params->PNG_TextKeys().Count(), 3);
  EXPECT_EQ(d.params->PNG_TextKeys()[0], "Title");
  EXPECT_EQ(d.params->PNG_TextValues()[0], "Caf\u00e9");
  EXPECT_EQ(d.params->PNG_TextKeys()[1], "two words");
  EXPECT_EQ(d.params->PNG_TextKeys()[2], std::string(79, 'k'));
}

// The background comes back in every colour type: as its palette entry (the entry in front
// of the image's colours when index 0 is the transparent one), as its gray level, or as
// 8-bit samples (16-bit values would not fit an 8-bit file's chunk).
struct BackgroundCase {
  const char* name;
  bool gray;
  Integer samples;
  bool mask;
  int color_type;
  TRGB expected;
};

class PngBackgroundTest : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(PngBackgroundTest, BackgroundComesBack) {
  const BackgroundCase& c = GetParam();
  TPxBitmap bitmap = Picture(12, 8, 30, c.gray);
  std::unique_ptr<TPxMask> mask;
  if (c.mask) mask = PartialMask(12, 8);
  TIOParamsVals params;
  params.SetSamplesPerPixel(c.samples);
  params.SetPNG_Background(TRGB{30, 90, 200});
  const Written w = Encode(bitmap, params, mask.get());
  ASSERT_FALSE(w.aborted);
  ASSERT_EQ(pngtest::HeaderOf(w.bytes).color_type, c.color_type);
  bwtest::TempDir dir;
  bwtest::WriteFileBytes(dir.file("b.png"), w.bytes);
  std::string report;
  EXPECT_TRUE(PngcheckAccepts(dir.file("b.png"), &report)) << report;
  EXPECT_NE(report.find("bKGD"), std::string::npos) << report;
  pngtest::Decoded d;
  // A preset that differs from the expected colours shows that the decoder really sets the
  // background. DecodeBytes creates its own parameters, so the decode is spelled out here.
  d.params->SetPNG_Background(TRGB{1, 2, 3});
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  TPxMemStream stream(w.bytes.data(), Int64(w.bytes.size()));
  DecodePng(stream, d.bitmap, *d.params, progress, true);
  EXPECT_EQ(d.params->PNG_Background(), c.expected);
}

// The gray level of (red 200, green 90, blue 30) with the weights 21, 71 and 8 is 108.
INSTANTIATE_TEST_SUITE_P(
    ColourTypes, PngBackgroundTest,
    ::testing::Values(BackgroundCase{"rgb", false, 3, false, 2, TRGB{30, 90, 200}},
                      BackgroundCase{"rgb_alpha", false, 3, true, 6, TRGB{30, 90, 200}},
                      BackgroundCase{"palette_alpha", false, 1, true, 3, TRGB{30, 90, 200}},
                      BackgroundCase{"gray", true, 1, false, 0, TRGB{108, 108, 108}}),
    [](const auto& info) { return std::string(info.param.name); });

// PNG palettes allow at most 8 bits, so this request can't be met. It is reported by an exception,
// unlike a failed write, which sets the abort flag.
TEST(PngWriter, SixteenBitPaletteOfAColourImageFailsWithTheWritersError) {
  TPxBitmap bitmap = Picture(8, 8, 20);
  TIOParamsVals params;
  params.SetSamplesPerPixel(1);
  params.SetBitsPerSample(16);
  try {
    Encode(bitmap, params, nullptr);
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Error on creating PNG");
  }
}

// The writer reports the truncated percentage after every row of every pass, and stops at
// the abort flag without writing the end of the file.
TEST(PngWriter, ProgressAfterEveryRowAndAbortStopsTheRows) {
  TPxBitmap bitmap = Picture(5, 3, 1000);
  for (const bool interlaced : {false, true}) {
    TIOParamsVals params;
    params.SetPNG_Interlaced(interlaced);
    std::vector<Integer> reports;
    TAbortFlag abort{false};
    TProgressRec progress;
    progress.Aborting = &abort;
    progress.fOnProgress = [&](void*, Integer per) { reports.push_back(per); };
    TMemoryStream out;
    EncodePng(out, bitmap, params, progress, nullptr);
    ASSERT_FALSE(abort);
    if (!interlaced) {
      // After one row of three the share is 33.3, after two 66.7; both are cut, not rounded.
      EXPECT_EQ(reports, (std::vector<Integer>{33, 66, 100}));
    } else {
      // Seven passes of three rows: 100 / 21 per row.
      ASSERT_EQ(reports.size(), 21u);
      // 100 / 21 is 4.76, and eleven rows make 52.4. The third pass starts at row 4 and has no
      // pixels in this three-row picture, yet its rows are counted too.
      EXPECT_EQ(reports.front(), 4);
      EXPECT_EQ(reports[10], 52);
      EXPECT_EQ(reports.back(), 100);
    }
  }

  TIOParamsVals params;
  std::vector<Integer> reports;
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  progress.fOnProgress = [&](void*, Integer per) {
    reports.push_back(per);
    // Raised inside the first report, so a second entry in the list would mean that the encoder
    // went on past the flag.
    abort = true;
  };
  TMemoryStream out;
  EncodePng(out, bitmap, params, progress, nullptr);
  EXPECT_EQ(reports, (std::vector<Integer>{33}));
  const std::vector<uint8_t> bytes(out.Memory(), out.Memory() + out.Size());
  const std::string iend = "IEND";
  // std::search returns the end iterator when nothing matches, so equality means the closing chunk
  // is absent.
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), iend.begin(), iend.end()), bytes.end());
}

// The stream takes 100 bytes, far fewer than this picture needs. The failure must show in the flag
// without an exception, and the bytes already accepted stay in the stream.
TEST(PngWriter, ShortWriteSetsTheAbortFlagOnly) {
  TPxBitmap bitmap = Picture(100, 100, 1000);
  TIOParamsVals params;
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  bwtest::TFullDiskStream out(100);
  EXPECT_NO_THROW(EncodePng(out, bitmap, params, progress, nullptr));
  EXPECT_TRUE(abort);
  EXPECT_EQ(out.Size(), 100);
}

}  // namespace
