// Wireless bitmaps exchanged with netpbm, and the header bytes.
#include <gtest/gtest.h>

#include "codecs/more/wbmp/wbmp.h"
#include "tests/codecs/more/codec_harness.h"

namespace bwtest {
namespace {

struct WbmpRead {
  TPxBitmap bitmap;
  TIOParamsVals params;
  ProgressProbe progress;
};

// With preview set just the header is needed: the size goes into params and the bitmap stays
// empty.
void ReadWbmp(const Bytes& bytes, WbmpRead& out, bool preview = false) {
  TPxMemStream s(bytes.data(), Int64(bytes.size()));
  DecodeWbmp(s, out.bitmap, out.params, out.progress.rec, preview);
}

Bytes WriteWbmp(TPxBitmap& b) {
  TMemoryStream s;
  TIOParamsVals p;
  ProgressProbe progress;
  EncodeWbmp(s, b, p, progress.rec);
  return progress.Aborted() ? Bytes{} : StreamBytes(s);
}

// A 1-bit picture with diagonal stripes and a border, so that every row and both ends of
// each row differ.
TPxBitmap Stripes(int w, int h) {
  // Pixels are set with OR into a bitmap taken to start all zero, leftmost pixel in the top bit.
  // Row 0 of an 8-wide picture with several rows has x / 3 even at 0 to 2, 6 and 7, giving 0xE3.
  TPxBitmap b(w, h, px1g);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (((x + 2 * y) / 3) % 2 == 0 || x == 0 || y == h - 1)
        b.GetScanLine(y)[x >> 3] |= Byte(0x80 >> (x & 7));
  return b;
}

// A raw PBM of the picture (1 is black there; the bits after a row's last pixel 0).
Bytes Pbm(const TPxBitmap& b) {
  const std::string head = "P4\n" + std::to_string(b.Width()) + " " + std::to_string(b.Height()) + "\n";
  Bytes f(head.begin(), head.end());
  const int bytes = (b.Width() + 7) / 8;
  // Inverting turns the unused end bits into ones, so the last byte is masked: at width 37 five
  // bits are in use and 0xFF << 3 keeps 0xF8.
  const Byte last = b.Width() % 8 ? Byte(0xFF << (8 - b.Width() % 8)) : Byte(0xFF);
  for (int y = 0; y < b.Height(); ++y)
    for (int i = 0; i < bytes; ++i) f.push_back(Byte(~b.GetScanLine(y)[i] & (i == bytes - 1 ? last : 0xFF)));
  return f;
}

// netpbm's files of three pictures (one wider than 255 pixels) read to the pictures, and
// ours read back in netpbm to the same pixels. The tool runs once for all sizes.
TEST(WbmpToolsTest, NetpbmFilesReadAndOursReadBack) {
  const std::vector<std::pair<int, int>> sizes{{37, 23}, {300, 9}, {8, 140}};
  TempDir dir;
  std::string to_wbmp, to_pbm;
  std::vector<TPxBitmap> pictures;
  for (size_t i = 0; i < sizes.size(); ++i) {
    pictures.push_back(Stripes(sizes[i].first, sizes[i].second));
    const std::string n = std::to_string(i);
    WriteFileBytes(dir.file(n + ".pbm"), Pbm(pictures[i]));
    to_wbmp += "pbmtowbmp " + Quote(dir.file(n + ".pbm")) + " > " + Quote(dir.file(n + ".wbmp")) + " && ";
    // Just builds the command; the files it reads are written in the second loop, so it must run
    // after that.
    to_pbm += "wbmptopbm " + Quote(dir.file(n + ".ours.wbmp")) + " > " + Quote(dir.file(n + ".back.pbm")) + " && ";
  }
  ASSERT_EQ(bwtest::Run(to_wbmp + "true").exit_code, 0);
  for (size_t i = 0; i < sizes.size(); ++i) {
    WbmpRead r;
    ReadWbmp(ReadFileBytes(dir.file(std::to_string(i) + ".wbmp")), r);
    ASSERT_FALSE(r.progress.Aborted());
    EXPECT_EQ(r.params.Width(), sizes[i].first);
    EXPECT_EQ(MaxDiff(RgbOf(r.bitmap), RgbOf(pictures[i])), 0) << sizes[i].first;
    // Written whole whatever the size.
    WriteFileBytes(dir.file(std::to_string(i) + ".ours.wbmp"), WriteWbmp(r.bitmap));
  }
  ASSERT_EQ(bwtest::Run(to_pbm + "true").exit_code, 0);
  // Compares whole files, so the header and the cleared end bits have to match too.
  for (size_t i = 0; i < sizes.size(); ++i)
    EXPECT_EQ(ReadFileBytes(dir.file(std::to_string(i) + ".back.pbm")), Pbm(pictures[i])) << sizes[i].first;
}

TEST(WbmpWriterTest, HeaderBytes) {
  struct Case {
    int w, h;
    Bytes header;
  };
  // Sizes are stored in groups of seven bits, high group first, with the top bit set on all but
  // the last: 200 = 1 * 128 + 72 gives 0x81 0x48, and 300 = 2 * 128 + 44 gives 0x82 0x2C.
  for (const Case& c : {Case{100, 40, {0, 0, 100, 40}}, Case{200, 40, {0, 0, 0x81, 0x48, 40}},
                        Case{300, 2, {0, 0, 0x82, 0x2C, 2}}}) {
    TPxBitmap b(c.w, c.h, px1g);
    const Bytes f = WriteWbmp(b);
    ASSERT_EQ(f.size(), c.header.size() + size_t(c.h) * size_t((c.w + 7) / 8));
    EXPECT_EQ(Bytes(f.begin(), f.begin() + long(c.header.size())), c.header);
  }
}

TEST(WbmpWriterTest, ColourPicturesBecomeBitsLeavingTheCallersBitmap) {
  TPxBitmap b(3, 1, px24RGB);
  b.Fill(clWhite);
  b.FillRect(1, 0, 1, 0, clBlack);
  const Bytes f = WriteWbmp(b);
  ASSERT_EQ(f.size(), 5u);
  // White, black, white is 101, then five zero bits to fill the byte.
  EXPECT_EQ(f[4], 0xA0);
  EXPECT_EQ(b.PixelFormat(), px24RGB);
}

TEST(WbmpReaderTest, WideSizeAndDamagedHeaders) {
  WbmpRead wide;
  // 300 pixels need 38 bytes a row, but a preview gets by with the one byte here.
  ReadWbmp(Bytes{0, 0, 0x82, 0x2C, 1, 0xFF}, wide, true);
  EXPECT_FALSE(wide.progress.Aborted());
  EXPECT_EQ(wide.params.Width(), 300);
  EXPECT_TRUE(wide.bitmap.IsEmpty());
  // In turn: a type other than 0, a second header byte other than 0, width 0, no height, and both
  // sizes 2^28 - 1.
  for (const Bytes& damaged : {Bytes{1, 0, 4, 4}, Bytes{0, 0x81, 0, 4, 4}, Bytes{0, 0, 0, 4}, Bytes{0, 0, 4},
                               Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}}) {
    WbmpRead r;
    ReadWbmp(damaged, r);
    EXPECT_TRUE(r.progress.Aborted()) << int(damaged[1]) << " " << damaged.size();
    EXPECT_TRUE(r.bitmap.IsEmpty());
  }
}

TEST(WbmpReaderTest, ShortRasterKeepsTheRowsThatArrived) {
  WbmpRead r;
  ReadWbmp(Bytes{0, 0, 8, 3, 0xF0}, r);
  ASSERT_FALSE(r.progress.Aborted());
  ASSERT_EQ(r.bitmap.Height(), 3);
  EXPECT_EQ(r.bitmap.GetScanLine(0)[0], 0xF0);
  EXPECT_EQ(r.bitmap.GetScanLine(2)[0], 0x00);
  // Progress is reported for each row, missing ones too: 0, 33.3 and 66.7 percent, rounded.
  EXPECT_EQ(r.progress.reports, (std::vector<int>{0, 33, 67}));
}

}  // namespace
}  // namespace bwtest
