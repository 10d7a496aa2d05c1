// Bitmap cases taken byte by byte: header forms, palettes, bit fields, run-length codes,
// damaged headers, and the exact bytes the writer puts out.
#include <gtest/gtest.h>

#include <bit>

#include "codecs/more/bmp/bmp_rle.h"
#include "platform/pximage/global_settings.h"
#include "tests/codecs/more/bmp_builder.h"
#include "tests/codecs/more/bmp_test_io.h"

namespace bwtest {
namespace {

// Samples lie red, green, blue in the PnmImage while TRGB is built blue first, so the channels are
// taken in the order 2, 1, 0. Each TRGB literal in these tests has that same order: {1, 2, 3} is
// blue 1, green 2, red 3. The whole picture is converted for one pixel, which is fine at these
// sizes.
TRGB Pixel(const TPxBitmap& b, int x, int y) {
  const PnmImage rgb = RgbOf(b);
  return TRGB{Byte(rgb.at(x, y, 2)), Byte(rgb.at(x, y, 1)), Byte(rgb.at(x, y, 0))};
}

constexpr TRGB kWhite{255, 255, 255};
constexpr TRGB kBlack{0, 0, 0};

// One palette, one stored bit and the colour it must give. In px1g a set bit reads as white, so a
// palette of white then black needs its bits inverted: stored 0 picks white and must come out as
// 1. With black then white the bits stay as they are.
struct BilevelCase {
  TRGB entry0, entry1;
  Byte stored_first_pixel;  // bit 7 of the first byte
  Byte expected_white;      // the first pixel reads white
};

// The last case has a red and a blue entry. Its stored 1 must still read white, so a palette that
// is neither black nor white leaves the bits untouched, and its colours do not show in the pixel.
class BmpBilevelTest : public ::testing::TestWithParam<BilevelCase> {};

TEST_P(BmpBilevelTest, InvertsOnlyAWhiteBlackPalette) {
  const BilevelCase& c = GetParam();
  BmpSpec s;
  s.width = 2;
  s.height = 1;
  s.bits = 1;
  s.palette = {c.entry0, c.entry1};
  // Bit 7 is the leftmost pixel, so a stored 1 becomes 0x80. Two pixels need one byte, and three
  // more fill the row up to the multiple of four bytes that the format asks for.
  s.data = {Byte(c.stored_first_pixel << 7), 0, 0, 0};
  BmpRead r;
  ReadBmpBytes(MakeBmp(s), r);
  ASSERT_EQ(r.bitmap.PixelFormat(), px1g);
  EXPECT_EQ(Pixel(r.bitmap, 0, 0), c.expected_white ? kWhite : kBlack);
  EXPECT_EQ(r.params.ColorMapCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Palettes, BmpBilevelTest,
                         ::testing::Values(BilevelCase{kWhite, kBlack, 0, 1}, BilevelCase{kWhite, kBlack, 1, 0},
                                           BilevelCase{kBlack, kWhite, 1, 1}, BilevelCase{kBlack, kWhite, 0, 0},
                                           BilevelCase{{0, 0, 255}, {255, 0, 0}, 1, 1}));

// A 3 x 2 picture with alpha, stored bottom-up or top-down.
Bytes ThirtyTwoBit(bool top_down, bool zero_alpha) {
  BmpSpec s;
  s.width = 3;
  // A negative height marks rows stored from the top down, and the picture is still two rows high.
  s.height = top_down ? -2 : 2;
  s.bits = 32;
  // Each pixel is blue, green, red, alpha, so the alpha values are at indices 3, 7 and 11. These
  // are the bytes that zero_alpha clears below.
  const Byte top[12] = {1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30};
  const Byte bottom[12] = {11, 12, 13, 40, 14, 15, 16, 50, 17, 18, 19, 255};
  // The picture is the same in both forms and just the storing order changes: a bottom-up file
  // begins with the bottom row. Both files must therefore decode to equal pixels.
  const Byte* rows[2] = {top_down ? top : bottom, top_down ? bottom : top};
  for (const Byte* row : rows)
    for (int i = 0; i < 12; ++i) s.data.push_back(zero_alpha && i % 4 == 3 ? 0 : row[i]);
  return MakeBmp(s);
}

TEST(BmpReaderTest, TopDownThirtyTwoBitsMatchesItsBottomUpTwin) {
  BmpRead up, down;
  ReadBmpBytes(ThirtyTwoBit(false, false), up);
  ReadBmpBytes(ThirtyTwoBit(true, false), down);
  ASSERT_NE(up.mask, nullptr);
  ASSERT_NE(down.mask, nullptr);
  EXPECT_EQ(MaxDiff(RgbOf(up.bitmap), RgbOf(down.bitmap)), 0);
  EXPECT_EQ(Pixel(down.bitmap, 0, 0), (TRGB{1, 2, 3}));
  // Indexed by picture row with the top one first, so it holds for both files whatever their
  // storing order.
  const Byte alpha[2][3] = {{10, 20, 30}, {40, 50, 255}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(up.mask->GetPixel(x, y), alpha[y][x]);
      EXPECT_EQ(down.mask->GetPixel(x, y), alpha[y][x]);
    }
  // The alpha counts as a fourth sample beside the three colours.
  EXPECT_EQ(up.params.SamplesPerPixel(), 4);
}

// Thirty-two-bit pixels with bit fields: where the header has an alpha mask (56 bytes and
// more), the alpha follows it wherever it puts the alpha, as it does for the colours.
struct AlphaMaskCase {
  const char* name;
  uint32_t header_size;
  uint32_t red, green, blue, alpha;
};

class BmpAlphaMaskTest : public ::testing::TestWithParam<AlphaMaskCase> {};

TEST_P(BmpAlphaMaskTest, AlphaFollowsTheAlphaMask) {
  const AlphaMaskCase& c = GetParam();
  struct Rgba {
    uint32_t r, g, b, a;
  };
  // The alpha values run from none to full. They must not all be zero, because the reader is
  // expected to give no mask for a picture whose alpha is zero throughout.
  const Rgba pixels[3] = {{200, 100, 50, 0}, {10, 20, 30, 128}, {90, 91, 92, 255}};
  // Shifts a sample up to the lowest set bit of its mask: 200 is 0xC8, and under the mask
  // 0x0000FF00 it moves by 8 to 0xC800. An empty mask has to be caught first, since countr_zero
  // gives 32 for it and shifting a 32-bit value by 32 is undefined.
  const auto place = [](uint32_t value, uint32_t mask) { return mask ? value << std::countr_zero(mask) & mask : 0; };
  BmpSpec s;
  s.header_size = c.header_size;
  s.width = 3;
  s.height = 1;
  s.bits = 32;
  s.compression = 3;
  s.masks = {c.red, c.green, c.blue, c.alpha};
  for (const Rgba& p : pixels) {
    const uint32_t v = place(p.r, c.red) | place(p.g, c.green) | place(p.b, c.blue) | place(p.a, c.alpha);
    // The pixel is stored as a little-endian word, low byte first. A mask of 0xFF000000 therefore
    // means the fourth byte in the file, and 0x000000FF the first.
    for (int i = 0; i < 4; ++i) s.data.push_back(Byte(v >> (8 * i)));
  }
  BmpRead read;
  ReadBmpBytes(MakeBmp(s), read);
  ASSERT_FALSE(read.progress.Aborted());
  for (int x = 0; x < 3; ++x)
    EXPECT_EQ(Pixel(read.bitmap, x, 0), (TRGB{Byte(pixels[x].b), Byte(pixels[x].g), Byte(pixels[x].r)})) << x;
  if (c.alpha == 0) {
    // No alpha mask: the pixels are opaque, whatever their spare byte holds.
    EXPECT_EQ(read.mask, nullptr);
    return;
  }
  // Asserted, not just expected, because the next line reads through the pointer.
  ASSERT_NE(read.mask, nullptr);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(read.mask->GetPixel(x, 0), pixels[x].a) << x;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, BmpAlphaMaskTest,
    ::testing::Values(AlphaMaskCase{"alpha_low_56", 56, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},
                      AlphaMaskCase{"alpha_high_56", 56, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                      AlphaMaskCase{"alpha_low_124", 124, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},
                      AlphaMaskCase{"no_alpha_56", 56, 0x0000FF00, 0x00FF0000, 0xFF000000, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Two ways to end without a mask: every alpha byte is zero, or the caller asks for the alpha to be
// ignored. The colours must survive in the second case.
TEST(BmpReaderTest, AllZeroAlphaOrIgnoredAlphaGivesNoMask) {
  BmpRead zero, ignored;
  // The mask is set before the read, so a null pointer afterwards shows that the reader clears it
  // and does not merely leave it alone.
  zero.mask = std::make_unique<TPxMask>();
  ReadBmpBytes(ThirtyTwoBit(false, true), zero);
  EXPECT_EQ(zero.mask, nullptr);
  ReadBmpBytes(ThirtyTwoBit(false, false), ignored, {.ignore_alpha = true});
  EXPECT_EQ(ignored.mask, nullptr);
  EXPECT_EQ(Pixel(ignored.bitmap, 2, 1), (TRGB{17, 18, 19}));  // bottom-up: the first row stored is the bottom one
}

TEST(BmpReaderTest, LongHeadersFindPaletteAfterTheHeaderAndPixelsByOffset) {
  for (uint32_t size : {108u, 124u}) {
    BmpSpec s;
    s.header_size = size;
    s.width = 2;
    s.height = 1;
    s.bits = 8;
    s.colors_used = 2;
    s.palette = {{1, 2, 3}, {40, 50, 60}};
    // Two one-byte indices and two bytes of padding. The first pixel uses entry 1 and the second
    // entry 0, so swapped or misplaced palette entries would show.
    s.data = {1, 0, 0, 0};
    Bytes file = MakeBmp(s);
    // A gap between the palette and the pixels: only the offset finds them.
    file.insert(file.end() - 4, {0xEE, 0xEE, 0xEE, 0xEE});
    // Byte 10 of the file header holds the pixel offset. After the insertion the pixels are the
    // last four bytes, hence size minus 4. Without this the offset would still point at the 0xEE
    // filler.
    PutLE(file, 10, file.size() - 4, 4);
    BmpRead r;
    ReadBmpBytes(file, r);
    EXPECT_EQ(r.params.BMP_Version(), ioBMP_BM);
    EXPECT_EQ(Pixel(r.bitmap, 0, 0), (TRGB{40, 50, 60})) << size;
    EXPECT_EQ(Pixel(r.bitmap, 1, 0), (TRGB{1, 2, 3})) << size;
  }
}

// A header of no width describes no picture: the read fails and says why, after filling
// the parameters from the header.
TEST(BmpReaderTest, ZeroSizeFillsParametersOnlyAndFails) {
  BmpSpec s;
  s.width = 0;
  s.height = 5;
  s.bits = 8;
  BmpRead r;
  ReadBmpBytes(MakeBmp(s), r);
  EXPECT_TRUE(r.progress.Aborted());
  EXPECT_EQ(r.progress.reason.Text(), "BMP: the header gives no width or no height");
  EXPECT_TRUE(r.bitmap.IsEmpty());
  EXPECT_EQ(r.params.Height(), 5);
  EXPECT_EQ(r.params.BitsPerSample(), 8);
  // The test sets no palette, so the count follows from the depth: 8 bits give 2^8 = 256 entries.
  EXPECT_EQ(r.params.ColorMapCount(), 256);
}

TEST(BmpReaderTest, ColoursUsedAbove256ReadsTheFullPalette) {
  BmpSpec s;
  s.width = 1;
  s.height = 1;
  s.bits = 8;
  // An 8-bit index reaches 255 at most, and the palette stored here has 256 entries, or 1024
  // bytes. The count of 300 must be cut to that. The pixel uses index 255, which tells whether the
  // last entry was read.
  s.colors_used = 300;
  s.palette.resize(256);
  s.palette[255] = {7, 8, 9};
  s.data = {255, 0, 0, 0};
  BmpRead r;
  ReadBmpBytes(MakeBmp(s), r);
  EXPECT_EQ(r.params.ColorMapCount(), 256);
  EXPECT_EQ(Pixel(r.bitmap, 0, 0), (TRGB{7, 8, 9}));
}

TEST(BmpReaderTest, IndicesBeyondTheColoursUsedReadBlack) {
  BmpSpec s;
  s.width = 2;
  s.height = 1;
  s.bits = 8;
  s.colors_used = 2;
  s.palette = {{10, 20, 30}, {40, 50, 60}};
  // Index 1 is the last of the two entries, and 200 lies far beyond them. The other two bytes are
  // padding.
  s.data = {1, 200, 0, 0};
  // A native read keeps the palette, so RgbOf looks index 200 up in it and the unused entries must
  // be black there. The other read turns indices into colours while decoding and must reach the
  // same answer.
  for (bool native : {false, true}) {
    BmpRead r;
    ReadBmpBytes(MakeBmp(s), r, {.native = native});
    EXPECT_EQ(Pixel(r.bitmap, 0, 0), (TRGB{40, 50, 60}));
    EXPECT_EQ(Pixel(r.bitmap, 1, 0), kBlack) << native;
  }
}

// One 16-bit pixel and the colour it must give. Compression 0 leaves the masks to the reader's
// default of five bits each, and 3 takes them from the file in the order red, green, blue. The
// expected colour is blue first like every TRGB here.
struct SixteenBitCase {
  const char* name;
  uint32_t header_size;
  uint32_t compression;
  std::vector<uint32_t> masks;
  uint16_t word;
  TRGB expected;
};

class BmpSixteenBitTest : public ::testing::TestWithParam<SixteenBitCase> {};

TEST_P(BmpSixteenBitTest, MasksGiveTheSamples) {
  const SixteenBitCase& c = GetParam();
  BmpSpec s;
  s.header_size = c.header_size;
  s.width = 1;
  s.height = 1;
  s.bits = 16;
  s.compression = c.compression;
  s.masks = c.masks;
  // The word is stored low byte first, then two bytes pad the row to four.
  s.data = {Byte(c.word), Byte(c.word >> 8), 0, 0};
  BmpRead r;
  ReadBmpBytes(MakeBmp(s), r);
  ASSERT_FALSE(r.progress.Aborted());
  EXPECT_EQ(Pixel(r.bitmap, 0, 0), c.expected);
  // The reader reports 5 for every case here, also for 565, where green has 6 bits.
  EXPECT_EQ(r.params.BitsPerSample(), 5);
}

// Samples are moved to the top of their byte, not stretched: five set bits give 31 * 8 = 248 and
// six give 63 * 4 = 252. A mask wider than 8 bits keeps its top eight, so 0xABCD under 0xFFFF
// gives 0xAB. The mask 0x8001 spans 16 bits in the same way, and 0x8001 gives 0x80, or 128.
INSTANTIATE_TEST_SUITE_P(
    Masks, BmpSixteenBitTest,
    ::testing::Values(
        SixteenBitCase{"default555", 40, 0, {}, 0x7FFF, {248, 248, 248}},
        SixteenBitCase{"rgb565", 40, 3, {0xF800, 0x07E0, 0x001F}, 0xFFFF, {248, 252, 248}},
        SixteenBitCase{"rgb565InsideV5", 124, 3, {0xF800, 0x07E0, 0x001F}, 0xF800, {0, 0, 248}},
        // Channels in another order: blue on top, red at the bottom.
        SixteenBitCase{"bgr565", 40, 3, {0x001F, 0x07E0, 0xF800}, 0x001F, {0, 0, 248}},
        // Masks wider than 8 bits, empty, or with holes: defined samples, no shift out of range.
        SixteenBitCase{"wideMask", 40, 3, {0xFFFF, 0, 0}, 0xABCD, {0, 0, 0xAB}},
        SixteenBitCase{"emptyMasks", 40, 3, {0, 0, 0}, 0xFFFF, {0, 0, 0}},
        SixteenBitCase{"holeInMask", 40, 3, {0x8001, 0, 0}, 0x8001, {0, 0, 128}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpReaderTest, RunLengthCodesStayInsideTheirRowAndImage) {
  // Width 4: a run of 6 fills one row only; a literal of 5 likewise; a delta beyond the
  // image and codes without an end stop at the image.
  BmpSpec s;
  s.width = 4;
  s.height = 3;
  s.bits = 8;
  s.compression = 1;
  s.palette.resize(256);
  // Each entry is the grey of its own index, so a scan-line byte is the same number whether taken
  // as an index or as a grey level.
  for (int i = 0; i < 256; ++i) s.palette[size_t(i)] = {Byte(i), Byte(i), Byte(i)};
  // Rows are filled from the bottom. 6,9 gives four 9s and drops two; 0,0 ends the row. 0,5 brings
  // five literals and a pad byte, of which 1 to 4 fit. After 0,0 the delta 0,2,1,7 moves one right
  // and seven up, which is held at the top row. There 2,8 fills places 1 and 2, and 3,6 has room
  // for one 6. No end code follows.
  s.data = {6, 9, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 0, 2, 1, 7, 2, 8, 3, 6};
  BmpRead r;
  ReadBmpBytes(MakeBmp(s), r, {.native = true});
  ASSERT_FALSE(r.progress.Aborted());
  const Byte expected[3][4] = {{0, 8, 8, 6}, {1, 2, 3, 4}, {9, 9, 9, 9}};  // top row first
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(r.bitmap.GetScanLine(y)[x], expected[y][x]) << x << "," << y;
}

TEST(BmpReaderTest, DeltaMovesFromTheCurrentPosition) {
  BmpSpec s;
  s.width = 10;
  s.height = 1;
  s.bits = 8;
  s.compression = 1;
  s.palette = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
  s.colors_used = 3;
  // The run 5,1 ends at x = 5, and the delta 0,2,3,0 moves three on to x = 8, where 2,2 fills the
  // last two places. The skipped places 5 to 7 keep index 0. Taken as an absolute position, the 3
  // would overwrite the run.
  s.data = {5, 1, 0, 2, 3, 0, 2, 2, 0, 1};
  BmpRead r;
  ReadBmpBytes(MakeBmp(s), r, {.native = true});
  const Byte expected[10] = {1, 1, 1, 1, 1, 0, 0, 0, 2, 2};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(r.bitmap.GetScanLine(0)[x], expected[x]) << x;
}

TEST(BmpReaderTest, Rle4AlternatesNibblesAndPadsLiterals) {
  BmpSpec s;
  s.width = 8;
  s.height = 1;
  s.bits = 4;
  s.compression = 2;
  s.palette.resize(16);
  // Run of 3 alternating 1 and 2, then literal of 3 nibbles (5 6 7) padded, then end.
  s.data = {3, 0x12, 0, 3, 0x56, 0x70, 1, 0xF0, 0, 1};
  BmpRead r;
  ReadBmpBytes(MakeBmp(s), r, {.native = true});
  // The native row has one index in each byte, even for a 4-bit file. The run gives 1, 2, 1, the
  // literal 5, 6, 7 and leaves a spare nibble, and 1,0xF0 takes its high nibble, 15. Place 7 gets
  // no code before the end and stays 0.
  const Byte expected[8] = {1, 2, 1, 5, 6, 7, 15, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(r.bitmap.GetScanLine(0)[x], expected[x]) << x;
}

// The damage is done to a finished file, so the fields are named by their place in it: the pixel
// offset at 10, the header size at 14, the width at 18 and the height at 22.
struct DamageCase {
  const char* name;
  std::function<void(Bytes&)> damage;
  bool aborts;
};

class BmpDamageTest : public ::testing::TestWithParam<DamageCase> {};

// Damaged headers end in the abort flag or an image read as it stands, never in a huge
// allocation; pixel data that the file ends inside keeps its rows but aborts.
TEST_P(BmpDamageTest, EndsCleanly) {
  BmpSpec s;
  s.width = 4;
  s.height = 4;
  s.bits = 24;
  // Four pixels of three bytes make 12 bytes, already a multiple of four, so four rows need
  // exactly 48 bytes without padding.
  s.data.assign(48, 0x55);
  Bytes file = MakeBmp(s);
  GetParam().damage(file);
  BmpRead r;
  ReadBmpBytes(file, r);
  EXPECT_EQ(r.progress.Aborted(), GetParam().aborts);
}

// 0x80000000 is the lowest 32-bit height, and its positive counterpart does not fit in a signed
// 32-bit number. A file cut to 20 bytes ends inside the width field. An oversized header size or
// pixel offset is expected to leave the abort flag clear.
INSTANTIATE_TEST_SUITE_P(
    Headers, BmpDamageTest,
    ::testing::Values(
        DamageCase{"notBM", [](Bytes& f) { f[0] = 'X'; }, true},
        DamageCase{"hugeSize", [](Bytes& f) { PutLE(f, 18, 1000000, 4); PutLE(f, 22, 1000000, 4); }, true},
        DamageCase{"negativeWidth", [](Bytes& f) { PutLE(f, 18, uint32_t(-4), 4); }, true},
        DamageCase{"lowestHeight", [](Bytes& f) { PutLE(f, 22, 0x80000000u, 4); }, true},
        DamageCase{"hugeHeaderSize", [](Bytes& f) { PutLE(f, 14, 0xFFFFFFF0u, 4); }, false},
        DamageCase{"offsetBeyondEnd", [](Bytes& f) { PutLE(f, 10, 0x7FFFFFFF, 4); }, false},
        DamageCase{"truncated", [](Bytes& f) { f.resize(60); }, true},
        DamageCase{"headerOnly", [](Bytes& f) { f.resize(20); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpReaderTest, InMemoryBitmapWithoutFileHeaderReadsTheSame) {
  BmpSpec s;
  s.width = 2;
  s.height = 2;
  s.bits = 24;
  // Each row is two pixels in 6 bytes plus 2 of padding. The first row stored is the bottom one,
  // so the top left pixel is {7, 8, 9}.
  s.data = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  BmpRead file, memory;
  ReadBmpBytes(MakeBmp(s), file);
  // The second argument leaves out the file header, and with it the signature and the pixel
  // offset. The reader has to be told so through missing_head, or it would look for them in the
  // info header.
  ReadBmpBytes(MakeBmp(s, false), memory, {.missing_head = true});
  ASSERT_FALSE(memory.progress.Aborted());
  EXPECT_EQ(MaxDiff(RgbOf(file.bitmap), RgbOf(memory.bitmap)), 0);
  EXPECT_EQ(Pixel(memory.bitmap, 0, 0), (TRGB{7, 8, 9}));
}

TEST(BmpReaderTest, ResolutionFromPixelsPerMetre) {
  // A resolution of 0 means that the file gives none, and the reader then falls back on this
  // global default, whatever its value is when the test runs.
  const Integer saved = PxGlobalSettings().DefaultDPIX;
  // A metre is 39.37 inches, so 2835 / 39.37 is 72.01 and 3780 / 39.37 is 96.01, both rounded to
  // whole dots per inch.
  for (auto [ppm, dpi] : {std::pair{2835, 72}, std::pair{3780, 96}, std::pair{0, saved}}) {
    BmpSpec s;
    s.width = 1;
    s.height = 1;
    s.ppm = ppm;
    s.data = {0, 0, 0, 0};
    BmpRead r;
    ReadBmpBytes(MakeBmp(s), r);
    EXPECT_EQ(r.params.DpiX(), dpi) << ppm;
  }
}

TEST(BmpReaderTest, ProgressCountsRowsAndAbortStops) {
  BmpSpec s;
  s.width = 1;
  s.height = 4;
  s.data.assign(16, 0xFF);
  BmpRead r;
  ReadBmpBytes(MakeBmp(s), r);
  // A report comes before each of the four rows, at 100 * row / 4, and none follows at 100.
  EXPECT_EQ(r.progress.reports, (std::vector<int>{0, 25, 50, 75}));
  BmpRead stopped;
  // The flag is up before the read starts. The stored bytes are 0xFF, so a decoded row would be
  // white; y = 3 is the bottom row, the first in the file, and its black shows that not even that
  // one was decoded.
  stopped.progress.aborting = true;
  ReadBmpBytes(MakeBmp(s), stopped);
  EXPECT_EQ(Pixel(stopped.bitmap, 0, 3), kBlack);
}

// ---- Writer -----------------------------------------------------------------------

struct PackCase {
  bool four_bits;
  Bytes row;
  Bytes expected;
};

class BmpRlePackTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(BmpRlePackTest, GivesTheBytes) {
  const PackCase& c = GetParam();
  // The packers get a bare pointer and no size, so the buffer must have the full bound beforehand.
  // The length they return then cuts it to the bytes in use.
  Bytes out(BmpRlePackBound(c.row.size()));
  const size_t n = c.four_bits ? PackBmpRle4(c.row.data(), c.row.size(), out.data())
                               : PackBmpRle8(c.row.data(), c.row.size(), out.data());
  out.resize(n);
  EXPECT_EQ(out, c.expected);
}

Bytes LongRun() {
  // The parentheses matter: this is 300 bytes of value 4, where braces would list two values.
  Bytes r(300, 4);
  return r;
}

// Each row ends in 0,0. Literals need at least three indices, because 0,1 and 0,2 are the codes
// for end and delta, so a lone 5 becomes the run 1,5. Literal data is padded to an even number of
// bytes: 1, 2, 3 gets a zero, while its 4-bit form 0x12, 0x30 is even already. A count fits one
// byte, so 300 splits into 255 and 45. A 4-bit run alternates two nibbles, so 1, 2 packs as
// 2,0x12.
INSTANTIATE_TEST_SUITE_P(
    Rows, BmpRlePackTest,
    ::testing::Values(PackCase{false, {7, 7, 7, 1, 2, 3, 4}, {3, 7, 0, 4, 1, 2, 3, 4, 0, 0}},
                      PackCase{false, {1, 2, 3}, {0, 3, 1, 2, 3, 0, 0, 0}},
                      PackCase{false, {5}, {1, 5, 0, 0}},
                      PackCase{false, {5, 6, 6}, {1, 5, 2, 6, 0, 0}},
                      PackCase{false, LongRun(), {255, 4, 45, 4, 0, 0}},
                      PackCase{true, {1, 2, 3}, {0, 3, 0x12, 0x30, 0, 0}},
                      PackCase{true, {1, 2, 3, 4, 5}, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0}},
                      PackCase{true, {9, 9, 9, 9, 1, 2}, {4, 0x99, 2, 0x12, 0, 0}}));

// GoogleTest registers the TEST_P cases above as Rows/BmpRlePackTest, so this plain TEST can share
// the name without mixing two fixtures in one suite.
TEST(BmpRlePackTest, LongLiteralRowsRoundTrip) {
  Bytes row(700);
  // The mask keeps the indices within four bits, so both packers can take the row. Neighbours
  // differ by 7 or 8 modulo 16 (0, 7, 14, 6), which leaves no runs, and 700 indices exceed the 255
  // that one literal can count.
  for (size_t i = 0; i < row.size(); ++i) row[i] = Byte((i * 7 + i / 3) & 15);
  for (bool four : {false, true}) {
    Bytes packed(BmpRlePackBound(row.size()));
    packed.resize(four ? PackBmpRle4(row.data(), row.size(), packed.data())
                       : PackBmpRle8(row.data(), row.size(), packed.data()));
    // The 4-bit unpacker also writes one index per byte, so the same format serves both and the
    // row can be compared directly.
    TPxBitmap b(int(row.size()), 1, px8p);
    four ? UnpackBmpRle4(packed.data(), packed.size(), false, nullptr, b, nullptr)
         : UnpackBmpRle8(packed.data(), packed.size(), false, nullptr, b, nullptr);
    EXPECT_TRUE(std::equal(row.begin(), row.end(), b.GetScanLine(0))) << four;
  }
}

TEST(BmpWriterTest, DpiBecomesPixelsPerMetre) {
  TPxBitmap b(1, 1, px24RGB);
  TIOParamsVals p;
  p.SetBitsPerSample(8);
  p.SetSamplesPerPixel(3);
  p.SetDpiX(72);
  p.SetDpiY(300);
  const Bytes f = WriteBmpBytes(b, p);
  // WriteBmpBytes returns no bytes after an abort, so the size is checked before the fields are
  // read.
  ASSERT_GE(f.size(), 54u);
  // 72 dots per inch over 0.0254 metres is 2834.6, rounded to 2835, and 300 gives 11811.02. The 54
  // below is the 14-byte file header plus a 40-byte info header.
  EXPECT_EQ(PeekLE(f, 38), 2835u);
  EXPECT_EQ(PeekLE(f, 42), 11811u);
  EXPECT_EQ(PeekLE(f, 2), f.size());
  EXPECT_EQ(PeekLE(f, 10), 54u);
}

TEST(BmpWriterTest, AlphaMakesThirtyTwoBitsWithOpaqueFourthByteUnlessSaved) {
  TPxBitmap b(2, 1, px24RGB);
  b.Fill(RGBToColor(30, 20, 10));
  // Just the first pixel gets an alpha of its own. The second is expected at 255 in both passes,
  // so a new alpha channel must start out opaque.
  b.AlphaChannel().GetScanLine(0)[0] = 7;
  TIOParamsVals p;
  p.SetBitsPerSample(8);
  p.SetSamplesPerPixel(3);
  for (bool save : {false, true}) {
    const Bytes f = WriteBmpBytes(b, p, save);
    ASSERT_EQ(f.size(), 54u + 8u);
    EXPECT_EQ(PeekLE(f, 28, 2), 32u);
    // The fill is red 30, green 20, blue 10, stored blue first. Without saving, the 7 must not
    // leak out: the fourth byte is then 255.
    EXPECT_EQ(Bytes(f.begin() + 54, f.end()),
              (Bytes{10, 20, 30, Byte(save ? 7 : 255), 10, 20, 30, 255}));
  }
}

TEST(BmpWriterTest, FourBitsFromAPaletteImageWithHighIndicesKeepsItsColours) {
  // Three colours at palette places 20, 30 and 40: the indices do not fit four bits.
  TPxBitmap b(3, 1, px8p);
  const TRGB colours[3] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}};
  for (int i = 0; i < 3; ++i) {
    b.SetPalette(20 + 10 * i, colours[i]);
    b.GetScanLine(0)[i] = Byte(20 + 10 * i);
  }
  // The count has to cover the highest index in use, 40, hence 41.
  b.SetPaletteUsed(41);
  TIOParamsVals p;
  p.SetBitsPerSample(4);
  p.SetSamplesPerPixel(1);
  for (TIOBMPCompression compression : {ioBMP_UNCOMPRESSED, ioBMP_RLE}) {
    p.SetBMP_Compression(compression);
    BmpRead r;
    ReadBmpBytes(WriteBmpBytes(b, p), r);
    ASSERT_FALSE(r.progress.Aborted());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Pixel(r.bitmap, i, 0), colours[i]) << i;
    // The writer hands its palette back through the parameters, and four bits give 16 entries
    // although the picture has three colours.
    EXPECT_EQ(p.ColorMapCount(), 16);
  }
}

TEST(BmpWriterTest, TwoColourPictureKeepsItsColoursInOneBit) {
  // Nine pixels take a 1-bit row into its second byte, where the last pixel sits in bit 7.
  TPxBitmap b(9, 2, px24RGB);
  b.Fill(RGBToColor(0, 0, 255));
  b.FillRect(0, 0, 3, 0, RGBToColor(255, 255, 0));
  TIOParamsVals p;
  p.SetBitsPerSample(1);
  p.SetSamplesPerPixel(1);
  const Bytes f = WriteBmpBytes(b, p);
  EXPECT_EQ(PeekLE(f, 28, 2), 1u);
  ASSERT_EQ(p.ColorMapCount(), 2);
  BmpRead r;
  ReadBmpBytes(f, r);
  // The reader keeps 1-bit images in their bits; the palette tells the colours.
  const TRGB first = r.params.fColorMap[r.bitmap.GetScanLine(0)[0] >> 7];
  // The palette is not white then black, so the reader leaves the bits as stored and each one
  // indexes the colour map directly. Pixel 8 of the lower row is still the blue of the fill, and
  // pixel 0 of the upper row is yellow.
  const TRGB last = r.params.fColorMap[(r.bitmap.GetScanLine(1)[1] >> 7) & 1];
  EXPECT_EQ(first, (TRGB{0, 255, 255}));
  EXPECT_EQ(last, (TRGB{255, 0, 0}));
}

TEST(BmpWriterTest, FailedWriteLeavesTheAbortFlag) {
  TPxBitmap b(4, 4, px24RGB);
  TIOParamsVals p;
  p.SetSamplesPerPixel(3);
  p.SetBitsPerSample(8);
  std::vector<Byte> none;
  // A stream laid over a buffer of zero bytes has no room even for the file header, so the write
  // must fail.
  TPxMemStream read_only(none.data(), 0);
  ProgressProbe progress;
  // EncodeBmp is called directly because WriteBmpBytes keeps its progress record to itself and
  // turns an abort into an empty result.
  EncodeBmp(read_only, b, p, progress.rec, false);
  EXPECT_TRUE(progress.Aborted());
}

}  // namespace
}  // namespace bwtest
