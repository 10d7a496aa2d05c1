// GIF LZW: round trips, interlacing, the code-size limits, corrupt data, and exchange of
// image data with giflib and ImageMagick.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "codecs/photo/lzw/lzw.h"
#include "gif_test_util.h"
#include "imageio/io/image_io.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<Byte>;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The caller fixes the seed, so a failing case comes back with the same pixels. An alphabet of 1
// gives all zeros, one long run for the coder.
Bytes RandomIndexes(size_t n, int alphabet, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, alphabet - 1);
  Bytes out(n);
  for (Byte& b : out) b = Byte(pick(rng));
  return out;
}

// The coder takes height before width, the reverse of this helper's own order.
Bytes Encode(const Bytes& pixels, int width, int height, bool interlaced, int bits) {
  TMemoryStream out;
  GifLzwEncode(out, height, width, interlaced, pixels.data(), bits);
  return out.Release();
}

// end_position counts the unrelated byte in front, so a decoder that has read everything ends at
// data.size() + 1.
struct DecodeResult {
  Bytes pixels;
  Int64 end_position = 0;
};

// The data is preceded by one unrelated byte, so a decoder that puts the position back
// leaves it at 1.
DecodeResult Decode(const Bytes& data, int width, int height, bool interlaced, Byte fill = 0xEE) {
  Bytes framed = {0x99};
  framed.insert(framed.end(), data.begin(), data.end());
  TPxMemStream in(framed.data(), Int64(framed.size()));
  in.SetPosition(1);
  // Pixels start at the fill value so that a test can see which ones the decoder left unwritten.
  DecodeResult r{Bytes(size_t(width) * size_t(height), fill), 0};
  GifLzwDecode(in, height, width, interlaced, r.pixels.data());
  r.end_position = in.Position();
  return r;
}

// Sub-blocks of at most 255 bytes with the terminator.
Bytes Blocks(const Bytes& data) {
  Bytes out;
  for (size_t i = 0; i < data.size(); i += 255) {
    // 600 bytes become sub-blocks of 255, 255 and 90. Empty data gives the terminator alone.
    const size_t n = std::min<size_t>(255, data.size() - i);
    out.push_back(Byte(n));
    out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + n));
  }
  out.push_back(0);
  return out;
}

// Each code goes in above the bits already held, and full bytes leave from the low end. Codes 4, 1
// and 7 at 3 bits make 0x1CC: 0xCC goes out and one bit stays, and a following 5 makes the last
// byte 0x0B. At most 7 bits are held when a code arrives, so 12-bit codes fit the accumulator.
Bytes PackLsbFirst(const std::vector<std::pair<int, int>>& codes_and_widths) {
  Bytes out;
  uint32_t acc = 0;
  int held = 0;
  for (auto [code, width] : codes_and_widths) {
    acc |= uint32_t(code) << held;
    held += width;
    for (; held >= 8; held -= 8, acc >>= 8) out.push_back(Byte(acc));
  }
  if (held) out.push_back(Byte(acc));
  return out;
}

// alphabet must not exceed 2^bits: the encoder keeps only the low bits of an index, so larger
// values would not survive the round trip.
struct GifCase {
  int width, height, bits;
  bool interlaced;
  int alphabet;
};

class GifLzwRoundTrip : public ::testing::TestWithParam<GifCase> {};

TEST_P(GifLzwRoundTrip, DecodesWhatWasEncoded) {
  const GifCase c = GetParam();
  const Bytes pixels = RandomIndexes(size_t(c.width) * size_t(c.height), c.alphabet,
                                     unsigned(c.width * 7 + c.bits));
  const Bytes data = Encode(pixels, c.width, c.height, c.interlaced, c.bits);
  EXPECT_EQ(data[0], std::max(c.bits, 2));
  const DecodeResult r = Decode(data, c.width, c.height, c.interlaced);
  EXPECT_EQ(r.end_position, Int64(data.size()) + 1);
  EXPECT_EQ(r.pixels, pixels);
}

// The interlaced heights 10 and 301 leave the last group of eight rows incomplete. The
// single-value 512 x 512 image makes the coder use a string straight after adding it, so the
// decoder meets a code it has not stored yet.
INSTANTIATE_TEST_SUITE_P(Shapes, GifLzwRoundTrip,
                         ::testing::Values(GifCase{1, 1, 1, false, 2}, GifCase{17, 10, 1, true, 2},
                                           GifCase{300, 200, 8, false, 256}, GifCase{300, 200, 8, true, 3},
                                           GifCase{640, 480, 4, false, 16}, GifCase{999, 301, 2, true, 4},
                                           GifCase{512, 512, 8, false, 1}));

// With size 1 the clear code would be 2, the end code 3 and the first string 4, which does not fit
// the starting width of 2 bits.
TEST(GifLzwEncode, OneBitPerPixelWritesMinimumCodeSizeTwo) {
  const Bytes data = Encode(Bytes{1, 0, 1, 1}, 2, 2, false, 1);
  EXPECT_EQ(data[0], 2);
}

TEST(GifLzwEncode, IndexesBeyondTheColourTableDoNotBecomeControlCodes) {
  // Index 6 with a 2-bit table would be the end code; only its low bits are kept.
  const DecodeResult r = Decode(Encode(Bytes{6, 1, 2, 3}, 4, 1, false, 2), 4, 1, false);
  // 6 is binary 110, and its low two bits give the 2 expected here.
  EXPECT_EQ(r.pixels, (Bytes{2, 1, 2, 3}));
}

TEST(GifLzwDecode, InterlacedRowsArriveInPassOrder) {
  // One pixel per row; pixel k in coding order carries the value k.
  Bytes coded(10);
  for (int k = 0; k < 10; ++k) coded[size_t(k)] = Byte(k);
  // Encoding without interlacing keeps the rows in the order given, so the decoder alone decides
  // where they land.
  const DecodeResult r = Decode(Encode(coded, 1, 10, false, 4), 1, 10, true);
  // The passes take every eighth row from 0, every eighth from 4, every fourth from 2, then the
  // odd rows.
  const Bytes rows_in_coding_order = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(r.pixels[rows_in_coding_order[size_t(k)]], k);
}

TEST(GifLzwDecode, MinimumCodeSizeNineDecodesAndOneAndTenAreRefused) {
  // Code size 9: clear 512, end 513, codes of 10 bits.
  const Bytes nine = Bytes{9} + Blocks(PackLsbFirst({{512, 10}, {7, 10}, {200, 10}, {513, 10}}));
  const DecodeResult ok = Decode(nine, 2, 1, false);
  EXPECT_EQ(ok.pixels, (Bytes{7, 200}));
  // Four 10-bit codes fill 5 bytes; with the size byte, the block length and the terminator that
  // is 8, so the position ends at 9.
  EXPECT_EQ(ok.end_position, Int64(nine.size()) + 1);
  for (Byte size : {Byte(1), Byte(10)}) {
    Bytes bad = nine;
    bad[0] = size;
    EXPECT_EQ(Decode(bad, 2, 1, false).end_position, 1) << int(size);
  }
}

TEST(GifLzwDecode, DataBeyondTheImageIsIgnored) {
  const Bytes pixels = RandomIndexes(16, 4, 2);
  const Bytes data = Encode(pixels, 4, 4, false, 2);
  const DecodeResult r = Decode(data, 4, 3, false);
  // The image is full after 12 pixels, yet the decoder reads on through the terminator, so the
  // stream stands at whatever follows the image data.
  EXPECT_EQ(r.end_position, Int64(data.size()) + 1);
  EXPECT_EQ(r.pixels, Bytes(pixels.begin(), pixels.begin() + 12));
}

TEST(GifLzwDecode, InterlacedDataBeyondTheImageLeavesRowsAlone) {
  // Four rows of two pixels (coded as rows 0, 2, 1, 3) and a fifth coded row that must not
  // wrap round onto row 0.
  const Bytes coded = {1, 1, 2, 2, 3, 3, 0, 0, 1, 2};
  const DecodeResult r = Decode(Encode(coded, 2, 5, false, 2), 2, 4, true);
  // With four rows the second pass is empty. Wrapping the fifth coded row, {1, 2}, onto row 0
  // would turn the leading 1, 1 into 1, 2.
  EXPECT_EQ(r.pixels, (Bytes{1, 1, 3, 3, 2, 2, 0, 0}));
}

TEST(GifLzwDecode, CodeAboveNextFreePutsThePositionBack) {
  // Code size 2: clear 4, a literal, then 7 where the next free code is 6.
  const Bytes data = Bytes{2} + Blocks(PackLsbFirst({{4, 3}, {1, 3}, {7, 3}, {5, 3}}));
  // Code 6 would still be valid: it names the string just being added, the previous one plus its
  // own first pixel. 7 is one beyond that.
  EXPECT_EQ(Decode(data, 4, 1, false).end_position, 1);
}

TEST(GifLzwDecode, EndCodeRightAfterClearWithDataLeftPutsThePositionBack) {
  // The six codes take 18 bits, three bytes. The end code already falls in the first, so two bytes
  // are left over and no pixel has been produced.
  const Bytes data = Bytes{2} + Blocks(PackLsbFirst({{4, 3}, {5, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}}));
  EXPECT_EQ(Decode(data, 4, 1, false).end_position, 1);
}

TEST(GifLzwDecode, StreamEndingInsideTheDataKeepsThePixelsDecoded) {
  const Bytes pixels = RandomIndexes(4000, 256, 9);
  Bytes data = Encode(pixels, 100, 40, false, 8);
  data.resize(600);  // inside the third sub-block, no terminator
  const DecodeResult r = Decode(data, 100, 40, false);
  // Running out of input is not handled like a bad code: the position stays at the end instead of
  // going back to 1.
  EXPECT_EQ(r.end_position, Int64(data.size()) + 1);
  size_t same = 0;
  while (same < pixels.size() && r.pixels[same] == pixels[same]) ++same;
  // The cut leaves 596 data bytes, or 4768 bits. At 9 and then 10 bits a code that is about 500
  // codes of at least one pixel each, well above 300 and far short of 4000.
  EXPECT_GT(same, 300u);
  EXPECT_EQ(r.pixels.back(), 0xEE);  // never reached
}

TEST(GifLzwDecode, NoDataBytesLeavesThePixelsUntouched) {
  const DecodeResult r = Decode(Bytes{2, 0}, 2, 2, false);
  EXPECT_EQ(r.pixels, Bytes(4, 0xEE));
}

// An encoder that keeps coding with a full table instead of clearing it, as GIF allows.
Bytes EncodeWithoutClearing(const Bytes& pixels, int min_size) {
  // Maps a string's code and the pixel after it to the code of the longer string.
  std::map<std::pair<int, int>, int> table;
  const int clear = 1 << min_size;
  int next_free = clear + 2, width = min_size + 1;
  std::vector<std::pair<int, int>> codes = {{clear, width}};
  // width is captured by reference, so each code is stored with the width in force when it is put.
  auto put = [&](int code) {
    codes.push_back({code, width});
  };
  // Reads the first pixel unconditionally, so the image must not be empty.
  int prefix = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    auto it = table.find({prefix, pixels[i]});
    if (it != table.end()) {
      prefix = it->second;
      continue;
    }
    put(prefix);
    // Once code 4095 is given out nothing more is added, and coding goes on at 12 bits with the
    // strings the table has.
    if (next_free < 4096) {
      table[{prefix, pixels[i]}] = next_free++;
      // The decoder adds each string one code later than this side does, hence the test for
      // greater than and not for equal. With min_size 2 the first free code is 6; after 6, 7 and 8
      // are assigned, next_free is 9 and the width goes from 3 to 4.
      if (next_free > (1 << width) && width < 12) ++width;
    }
    prefix = pixels[i];
  }
  // The last match is still pending when the pixels run out.
  put(prefix);
  put(clear + 1);
  return Bytes{Byte(min_size)} + Blocks(PackLsbFirst(codes));
}

TEST(GifLzwDecode, FullTableWithoutClearKeepsDecoding) {
  // Random pixels of four values fill the table well before the end, so much of the data is coded
  // against a full one.
  const Bytes pixels = RandomIndexes(60000, 4, 12);
  const Bytes data = EncodeWithoutClearing(pixels, 2);
  const DecodeResult r = Decode(data, 300, 200, false);
  EXPECT_EQ(r.end_position, Int64(data.size()) + 1);
  EXPECT_EQ(r.pixels, pixels);
}

// --- exchange with giflib and ImageMagick ---

// A GIF file around LZW data: a global table of 2^bits colours, index i -> (i, 255 - i, 7i).
Bytes GifFile(const Bytes& lzw, int width, int height, int bits, bool interlaced) {
  // Sizes are two bytes, low byte first. The flag byte marks a global table and holds bits - 1,
  // since the format counts a table as 2^(field + 1) colours.
  Bytes f = {'G', 'I', 'F', '8', '9', 'a', Byte(width), Byte(width >> 8), Byte(height),
             Byte(height >> 8), Byte(0x80 | (bits - 1)), 0, 0};
  for (int i = 0; i < (1 << bits); ++i) f.insert(f.end(), {Byte(i), Byte(255 - i), Byte(7 * i)});
  f.insert(f.end(), {0x2C, 0, 0, 0, 0, Byte(width), Byte(width >> 8), Byte(height),
                     Byte(height >> 8), Byte(interlaced ? 0x40 : 0)});
  f.insert(f.end(), lzw.begin(), lzw.end());
  f.push_back(0x3B);
  return f;
}

// data_offset is the position of the minimum code size byte, where GifLzwDecode has to start.
// palette holds the image's own table if it has one, otherwise the global one.
struct GifImage {
  int width = 0, height = 0;
  bool interlaced = false;
  Bytes palette;
  size_t data_offset = 0;
};

// Walks to the first image's LZW data.
bool FindFirstImage(const Bytes& f, GifImage& image) {
  // The signature takes 6 bytes and the screen descriptor 7, so the blocks or the global table
  // start at 13.
  if (f.size() < 13) return false;
  size_t p = 13;
  if (f[10] & 0x80) {
    const size_t n = size_t(3) << ((f[10] & 7) + 1);
    image.palette.assign(f.begin() + 13, f.begin() + long(std::min(f.size(), 13 + n)));
    p += n;
  }
  while (p < f.size()) {
    // An extension is skipped by its introducer and label, then from one sub-block length to the
    // next until the zero length.
    if (f[p] == 0x21) {
      p += 2;
      while (p < f.size() && f[p] != 0) p += f[p] + 1u;
      ++p;
    } else if (f[p] == 0x2C && p + 10 <= f.size()) {
      image.width = f[p + 5] | f[p + 6] << 8;
      image.height = f[p + 7] | f[p + 8] << 8;
      image.interlaced = f[p + 9] & 0x40;
      p += 10;
      // A local table replaces the global one read earlier.
      if (f[p - 1] & 0x80) {
        const size_t n = size_t(3) << ((f[p - 1] & 7) + 1);
        image.palette.assign(f.begin() + long(p), f.begin() + long(std::min(f.size(), p + n)));
        p += n;
      }
      image.data_offset = p;
      return p < f.size();
    } else {
      return false;
    }
  }
  return false;
}

class GifLzwTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing tool fails the test, and its body does not run.
    ASSERT_TRUE(bwtest::ToolsInstalled({"gif2rgb", bwtest::kConvert}));
  }
  bwtest::TempDir dir_;
};

TEST_F(GifLzwTools, GiflibDecodesOurData) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced);
    const int w = 211, h = 97, bits = 5;
    Bytes pixels = RandomIndexes(size_t(w) * h, 32, 21);
    for (size_t i = 0; i < pixels.size(); i += 3) pixels[i] = 4;  // some repetition
    const std::string gif = dir_.file("ours.gif"), rgb = dir_.file("ours.rgb");
    bwtest::WriteFileBytes(gif, GifFile(Encode(pixels, w, h, interlaced, bits), w, h, bits, interlaced));
    const auto r = bwtest::Run("gif2rgb -1 -o " + bwtest::Quote(rgb) + " " + bwtest::Quote(gif), true);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const Bytes colours = bwtest::ReadFileBytes(rgb);
    ASSERT_EQ(colours.size(), pixels.size() * 3);
    // The middle byte of each triple is green, which GifFile set to 255 - index, so it identifies
    // the index: 4 reads as 251.
    for (size_t i = 0; i < pixels.size(); ++i)
      ASSERT_EQ(colours[3 * i + 1], 255 - pixels[i]) << "pixel " << i;
  }
}

TEST_F(GifLzwTools, WeDecodeImageMagickGifs) {
  for (const char* interlace : {"-interlace none", "-interlace GIF"}) {
    SCOPED_TRACE(interlace);
    const std::string gif = dir_.file("im.gif"), ppm = dir_.file("im.ppm");
    auto r = bwtest::Run(std::string(bwtest::kConvert) + " -size 233x71 plasma:fractal -seed 3 -colors 200 " +
                             interlace + " " + bwtest::Quote(gif),
                         true);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // The reference is ImageMagick's own reading of the finished GIF, so what the reduction to 200
    // colours lost does not matter.
    r = bwtest::Run(std::string(bwtest::kConvert) + " " + bwtest::Quote(gif) + " ppm:" + bwtest::Quote(ppm), true);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const Bytes file = bwtest::ReadFileBytes(gif);
    GifImage image;
    ASSERT_TRUE(FindFirstImage(file, image));
    ASSERT_EQ(image.width, 233);
    TPxMemStream in(file.data(), Int64(file.size()));
    in.SetPosition(Int64(image.data_offset));
    Bytes indexes(size_t(image.width) * image.height, 0);
    GifLzwDecode(in, image.height, image.width, image.interlaced, indexes.data());
    // A refused stream would have its position put back to data_offset, so any advance means the
    // data was accepted.
    ASSERT_GT(in.Position(), Int64(image.data_offset));
    const Bytes ppm_bytes = bwtest::ReadFileBytes(ppm);
    // The pixels are taken from the end of the file, which avoids parsing the text header: 233 x
    // 71 x 3 is 49629 bytes.
    const Bytes expected(ppm_bytes.end() - long(indexes.size() * 3), ppm_bytes.end());
    for (size_t i = 0; i < indexes.size(); ++i)
      for (size_t c = 0; c < 3; ++c)
        ASSERT_EQ(image.palette[3 * indexes[i] + c], expected[3 * i + c]) << "pixel " << i;
  }
}

// A whole file whose coder never clears its full table, with 8-bit codes over a 256-colour
// table: the GIF reader and the I/O object decode it as ImageMagick does.
TEST_F(GifLzwTools, DeferredClearFileDecodesAsImageMagickReadsIt) {
  constexpr int kWidth = 400, kHeight = 300;
  const Bytes pixels = RandomIndexes(size_t(kWidth) * kHeight, 256, 31);
  const Bytes file = GifFile(EncodeWithoutClearing(pixels, 8), kWidth, kHeight, 8, false);
  const giftest::Decoded d = giftest::DecodeBytes(file, 0, true);
  ASSERT_FALSE(d.aborted);
  ASSERT_EQ(d.bitmap.PixelFormat(), px8p);
  for (int y = 0; y < kHeight; ++y)
    ASSERT_TRUE(std::equal(pixels.begin() + long(y) * kWidth, pixels.begin() + long(y + 1) * kWidth,
                           d.bitmap.GetScanLine(y)))
        << "row " << y;

  const std::string path = dir_.file("deferred-clear.gif");
  bwtest::WriteFileBytes(path, file);
  // The same bytes again, now from disk through the I/O object, with a difference of 0 required in
  // every channel.
  TPxImageIO io;
  io.LoadFromFile(path);
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
  EXPECT_EQ(bwtest::MaxRgbDifference(bwtest::BitmapFrame(*io.PxBitmap()), bwtest::MagickDecode(path)), 0);
}

}  // namespace
