// Targa: files of ImageMagick and netpbm read to their pixels, ours read back by them, the
// row orders, alpha, packets across rows, and the footer's extension area.
#include <gtest/gtest.h>

#include <cstring>

#include "codecs/more/tga/tga.h"
#include "platform/core/datetime.h"
#include "tests/codecs/more/codec_harness.h"

namespace bwtest {
namespace {

struct TgaRead {
  TPxBitmap bitmap;
  TIOParamsVals params;
  ProgressProbe progress;
  std::unique_ptr<TPxMask> mask;
};

void ReadTga(const Bytes& bytes, TgaRead& out, Int64 at = 0) {
  TPxMemStream s(bytes.data(), Int64(bytes.size()));
  s.Seek(at, soBeginning);
  DecodeTarga(s, out.bitmap, out.params, out.progress.rec, false, out.mask, false);
}

// Tests fill this by position, so the order of the fields matters: {8, 1, true, true} is 8 bits,
// one sample, packed, gray.
struct TgaOptions {
  int bits = 8, samples = 3;
  bool rle = false, gray = false;
  const TPxMask* mask = nullptr;
  Int64 at = 0;  // where in the stream the file starts
};

// Overwrites the four format fields of the params given and hands that same object to the encoder,
// so a caller can see afterwards what the encoder changed. The result holds the o.at lead bytes
// too.
Bytes WriteTga(TPxBitmap& b, const TgaOptions& o, TIOParamsVals* params = nullptr, bool* aborted = nullptr) {
  TMemoryStream s;
  if (o.at) {
    const Bytes lead(size_t(o.at), 0xAB);
    s.Write(lead.data(), o.at);
  }
  TIOParamsVals own;
  TIOParamsVals& p = params ? *params : own;
  p.fBitsPerSample = o.bits;
  p.fSamplesPerPixel = o.samples;
  p.fTGA_Compressed = o.rle;
  p.fTGA_GrayLevel = o.gray;
  ProgressProbe progress;
  EncodeTarga(s, b, p, progress.rec, o.mask);
  if (aborted) *aborted = progress.Aborted();
  return StreamBytes(s);
}

// With colours 0 it gives a gradient; otherwise groups of four equal pixels, which give packing
// some runs to find, in at most that many colours. For colours 50, pixel (5, 2) has i = (1 + 2) %
// 50 = 3 and becomes {87, 213, 240}. Larger values wrap in Byte.
TPxBitmap Colours(int w, int h, int colours) {
  TPxBitmap b(w, h, px24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = colours ? (x / 4 + y) % colours : x * 7 + y * 13;
      reinterpret_cast<TRGB*>(b.GetScanLine(y))[x] = TRGB{Byte(i * 29), Byte(i * 71 + (colours ? 0 : y)), Byte(255 - i * 5)};
    }
  return b;
}

PnmImage ToolPixels(const std::string& command, const std::string& ppm) {
  PnmImage out;
  EXPECT_TRUE(ToolRgb(command, ppm, out)) << command;
  return out;
}

// Both markers have to be in cmd: for a missing one find gives npos and replace throws. Just the
// first of each is replaced.
std::string Fill(std::string cmd, const std::string& in, const std::string& out) {
  cmd.replace(cmd.find("%s"), 2, Quote(in));
  cmd.replace(cmd.find("%o"), 2, Quote(out));
  return cmd;
}

// The reference is tgatoppm's reading of the same file, not the source picture, so colours lost to
// quantising or graying don't count as differences.
TEST(TgaToolsTest, ToolFilesReadToTheToolsPixels) {
  TempDir dir;
  const std::string png = MakeToolPicture(dir, "src.png", 67, 31);
  const std::string im = kConvert;
  for (const std::string& make :
       {im + " %s -type truecolor -compress none %o", im + " %s -type truecolor -compress RLE %o",
        im + " %s -colors 100 -type palette -compress none %o", im + " %s -colors 100 -type palette -compress RLE %o",
        im + " %s -type grayscale -compress RLE %o", im + " %s -type grayscale -compress none %o",
        std::string("pngtopnm %s | pamtotga -rgb > %o"), std::string("pngtopnm %s | pamtotga -rgb -norle > %o"),
        std::string("pngtopnm %s | pnmquant 100 2>/dev/null | pamtotga -cmap > %o"),
        std::string("pngtopnm %s | ppmtopgm | pamtotga -mono > %o"),
        std::string("pngtopnm %s | pnmquant 100 2>/dev/null | pamtotga -cmap16 > %o")}) {
    const std::string cmd = Fill(make, png, dir.file("t.tga"));
    ASSERT_EQ(bwtest::Run(cmd).exit_code, 0) << cmd;
    TgaRead r;
    ReadTga(ReadFileBytes(dir.file("t.tga")), r);
    ASSERT_FALSE(r.progress.Aborted()) << cmd;
    // Five-bit channels come out of tgatoppm as 0..31, ours as the value times 8 (a
    // maxval of 248 keeps the samples as they are).
    const bool five_bits = cmd.find("cmap16") != std::string::npos;
    // 31 * 8 is 248, so pamdepth scales the samples without rounding: 17 becomes 136 on both
    // sides.
    const PnmImage want = ToolPixels("tgatoppm " + Quote(dir.file("t.tga")) + (five_bits ? " | pamdepth 248 " : "") +
                                         " > " + Quote(dir.file("w.ppm")), dir.file("w.ppm"));
    EXPECT_EQ(MaxDiff(RgbOf(r.bitmap), want), 0) << cmd;
    EXPECT_EQ(r.mask, nullptr) << cmd;
  }
}

// ImageMagick's 32-bit file with alpha gives the alpha as a mask. (The opaque line sits
// in the middle rows: ImageMagick keeps a bottom-up file's rows as stored when it reads.)
TEST(TgaToolsTest, ImageMagickAlpha) {
  TempDir dir;
  const std::string make = std::string(kConvert) + " -size 16x8 xc:'rgba(200,100,50,0.5)' -fill 'rgba(0,0,255,1)' "
                           "-draw 'line 3,3 3,4' " + Quote(dir.file("a.tga"));
  ASSERT_EQ(bwtest::Run(make).exit_code, 0);
  TgaRead r;
  ReadTga(ReadFileBytes(dir.file("a.tga")), r);
  ASSERT_FALSE(r.progress.Aborted());
  ASSERT_NE(r.mask, nullptr);
  EXPECT_EQ(r.mask->GetPixel(3, 3), 255);
  EXPECT_EQ(r.mask->GetPixel(3, 4), 255);
  EXPECT_NEAR(r.mask->GetPixel(0, 0), 128, 1);
  EXPECT_EQ(RgbOf(r.bitmap).at(3, 3, 2), 255);
  // The colour is stored as given, not multiplied by its alpha, which would make it about 100.
  EXPECT_EQ(RgbOf(r.bitmap).at(0, 0, 0), 200);
}

TEST(TgaToolsTest, OurFilesReadInTheTools) {
  TempDir dir;
  struct Case {
    TgaOptions o;
    int colours;
  };
  TPxMask mask(45, 17);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 45; ++x) mask.SetPixel(x, y, Byte(x * 5));
  // The colour counts fit the index sizes, 50 in 8 bits and 12 in 4, so these files must give the
  // picture back exactly.
  for (const Case& c : {Case{{8, 3, false}, 0}, Case{{8, 3, true}, 0}, Case{{8, 1, false}, 50}, Case{{8, 1, true}, 50},
                        Case{{8, 1, true, true}, 50}, Case{{4, 1, false}, 12}, Case{{1, 1, false}, 2},
                        Case{{8, 4, true, false, &mask}, 0}}) {
    TPxBitmap picture = Colours(45, 17, c.colours);
    if (c.o.gray)
      for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 45; ++x) {
          TRGB& p = reinterpret_cast<TRGB*>(picture.GetScanLine(y))[x];
          p.g = p.b = p.r;
        }
    const Bytes file = WriteTga(picture, c.o);
    const std::string label = std::to_string(c.o.bits) + "/" + std::to_string(c.o.samples) + (c.o.rle ? " rle" : "");
    WriteFileBytes(dir.file("ours.tga"), file);
    TgaRead back;
    ReadTga(file, back);
    ASSERT_FALSE(back.progress.Aborted()) << label;
    const PnmImage ours = RgbOf(back.bitmap);
    // The two colours of this picture, {0, 0, 255} and {29, 71, 250}, are neither black nor white,
    // so the one-bit file is just checked for decoding without an abort.
    if (c.colours != 2) {
      EXPECT_EQ(MaxDiff(ours, RgbOf(picture)), 0) << label;
    }
    // Neither tool reads one-bit pixels.
    if (c.o.bits == 1) continue;
    EXPECT_EQ(MaxDiff(ToolPixels("tgatoppm " + Quote(dir.file("ours.tga")) + " > " + Quote(dir.file("n.ppm")), dir.file("n.ppm")), ours), 0) << label;
    EXPECT_EQ(MaxDiff(ToolPixels(std::string(kConvert) + " " + Quote(dir.file("ours.tga")) + " -alpha off " + Quote(dir.file("m.ppm")), dir.file("m.ppm")), ours), 0) << label;
    if (c.o.mask) {
      ASSERT_NE(back.mask, nullptr);
      EXPECT_EQ(back.mask->GetPixel(44, 16), 44 * 5 % 256);
      PnmImage alpha;
      ASSERT_TRUE(ToolRgb(std::string(kConvert) + " " + Quote(dir.file("ours.tga")) + " -alpha extract " + Quote(dir.file("al.ppm")), dir.file("al.ppm"), alpha));
      EXPECT_EQ(alpha.at(44, 16, 0), 44 * 5 % 256);
    }
  }
}

// Header of a 24-bit image of w x h, its rows following.
Bytes Header(int type, int depth, int w, int h, Byte descriptor) {
  // Takes just the low bytes of width and height, so sizes go up to 255; larger ones need bytes 13
  // and 15 set by the caller. The id length and colour map fields stay 0.
  Bytes f(18, 0);
  f[2] = Byte(type);
  f[12] = Byte(w), f[14] = Byte(h);
  f[16] = Byte(depth);
  f[17] = descriptor;
  return f;
}

TEST(TgaReaderTest, RowOrdersAndMirror) {
  // Rows top to bottom: pixels (1,2,3) (4,5,6) / (7,8,9) (10,11,12).
  const Bytes top{1, 2, 3, 4, 5, 6}, bottom{7, 8, 9, 10, 11, 12};
  auto file = [&](Byte descriptor, const Bytes& first, const Bytes& second) {
    Bytes f = Header(2, 24, 2, 2, descriptor);
    f.insert(f.end(), first.begin(), first.end());
    f.insert(f.end(), second.begin(), second.end());
    return f;
  };
  TgaRead down, up, mirrored;
  // 0x20 stores the top row first, 0x00 the bottom row first, and 0x10 the bottom row first with
  // each row from right to left, so the three files hold the same picture.
  ReadTga(file(0x20, top, bottom), down);
  ReadTga(file(0x00, bottom, top), up);
  ReadTga(file(0x10, Bytes{10, 11, 12, 7, 8, 9}, Bytes{4, 5, 6, 1, 2, 3}), mirrored);
  EXPECT_EQ(MaxDiff(RgbOf(down.bitmap), RgbOf(up.bitmap)), 0);
  EXPECT_EQ(MaxDiff(RgbOf(down.bitmap), RgbOf(mirrored.bitmap)), 0);
  // Ties the result to the file's bytes: three decodes with the same mistake would still equal
  // each other.
  EXPECT_EQ(down.bitmap.GetScanLine(0)[0], 1);
}

TEST(TgaReaderTest, RunAcrossRowsAndAlphaRules) {
  // A run of 3 over rows of 2, then a raw packet of one pixel.
  Bytes f = Header(10, 32, 2, 2, 0x28);
  // 0x82 is a run of 2 + 1 pixels with value 9, 8, 7, alpha 0; it covers row 0 and the first pixel
  // of row 1. The 0x00 after that value is a raw packet of one pixel, 1, 2, 3, alpha 0.
  for (Byte b : {Byte(0x82), Byte(9), Byte(8), Byte(7), Byte(0), Byte(0), Byte(1), Byte(2), Byte(3), Byte(0)}) f.push_back(b);
  TgaRead zero;
  ReadTga(f, zero);
  ASSERT_FALSE(zero.progress.Aborted());
  EXPECT_EQ(zero.mask, nullptr);  // every alpha 0: opaque
  EXPECT_EQ(zero.bitmap.GetScanLine(1)[0], 9);
  EXPECT_EQ(zero.bitmap.GetScanLine(0)[0], 9);
  EXPECT_EQ(zero.bitmap.GetScanLine(0)[3], 9);
  EXPECT_EQ(zero.bitmap.GetScanLine(1)[3], 1);
  // The last byte is the alpha of pixel (1, 1). One alpha other than 0 is enough for a mask, and
  // the zeros of the other pixels then count as transparent.
  f[f.size() - 1] = 128;
  TgaRead half;
  ReadTga(f, half);
  ASSERT_NE(half.mask, nullptr);
  EXPECT_EQ(half.mask->GetPixel(1, 1), 128);
  EXPECT_EQ(half.mask->GetPixel(0, 1), 0);
}

TEST(TgaReaderTest, FooterDefaultsAndBadDates) {
  Bytes f = Header(2, 24, 1, 1, 0);
  f.insert(f.end(), {1, 2, 3});
  TgaRead plain;
  ReadTga(f, plain);
  EXPECT_EQ(plain.params.TGA_Gamma(), 2.2);
  EXPECT_EQ(plain.params.TGA_AspectRatio(), 1.0);
  EXPECT_EQ(plain.params.TGA_Date(), Date());

  TPxBitmap b = Colours(3, 2, 0);
  TIOParamsVals p;
  p.fTGA_Date = EncodeDateTime(2021, 5, 4, 13, 14, 15, 0);
  Bytes written = WriteTga(b, {}, &p);
  // The 26-byte footer ends the file and the 495-byte extension area sits right before it; the
  // area's first two bytes give its own size, low byte first.
  const size_t ext = written.size() - 26 - 495;
  EXPECT_EQ(written[ext] | written[ext + 1] << 8, 495);
  TgaRead good;
  ReadTga(written, good);
  EXPECT_EQ(good.params.TGA_Date(), EncodeDateTime(2021, 5, 4, 13, 14, 15, 0));
  // The low byte of the month in the date stamp. Month 13 makes no date, so the reader falls back
  // to today's.
  written[ext + 367] = 13;
  TgaRead bad;
  ReadTga(written, bad);
  EXPECT_EQ(bad.params.TGA_Date(), Date());
}

TEST(TgaWriterTest, TypesDepthsAndExtensionFields) {
  TPxBitmap b = Colours(5, 3, 0);
  TPxMask mask(5, 3);
  TIOParamsVals p;
  p.fTGA_Gamma = 2.2;
  p.fTGA_AspectRatio = 1.5;
  p.fTGA_Author = "Ann";
  p.fTGA_Descriptor = "id";
  const Bytes rle = WriteTga(b, {8, 3, true}, &p);
  EXPECT_EQ(rle[2], 10);
  // The id field counts the closing zero of "id", so it is 3 long and the zero comes back when
  // read.
  EXPECT_EQ(rle[0], 3);
  const size_t ext = rle.size() - 26 - 495;
  // Gamma is kept as a fraction of two 16-bit numbers: 2.2 is 22000 / 10000.
  EXPECT_EQ(rle[ext + 478] | rle[ext + 479] << 8, 22000);
  EXPECT_EQ(rle[ext + 480] | rle[ext + 481] << 8, 10000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rle[ext + 2])), "Ann");
  TgaRead back;
  ReadTga(rle, back);
  EXPECT_DOUBLE_EQ(back.params.TGA_Gamma(), 2.2);
  EXPECT_DOUBLE_EQ(back.params.TGA_AspectRatio(), 1.5);
  EXPECT_EQ(back.params.TGA_Author(), "Ann");
  EXPECT_EQ(back.params.TGA_Descriptor(), std::string("id\0", 3));

  TIOParamsVals q;
  // The mask overrides the options: the writer makes 32-bit pixels though 3 samples were asked
  // for, drops packing (type 2 instead of 10) and records that in q. Descriptor 0x28 is top row
  // first plus 8 alpha bits.
  const Bytes alpha = WriteTga(b, {8, 3, true, false, &mask}, &q);
  EXPECT_EQ(alpha[2], 2);
  EXPECT_EQ(alpha[16], 32);
  EXPECT_EQ(alpha[17], 0x28);
  EXPECT_FALSE(q.TGA_Compressed());
}

// The extension area's offset counts from where the file starts in the stream.
TEST(TgaWriterTest, ExtensionOffsetFromTheFilesStart) {
  TPxBitmap b = Colours(4, 4, 0);
  const Bytes at100 = WriteTga(b, {8, 3, false, false, nullptr, 100});
  const size_t end = at100.size();
  const Cardinal offset = at100[end - 26] | at100[end - 25] << 8 | at100[end - 24] << 16;
  // Counted from the start of the stream it would be 100 higher.
  EXPECT_EQ(offset, end - 100 - 26 - 495);
  TgaRead r;
  ReadTga(at100, r, 100);
  ASSERT_FALSE(r.progress.Aborted());
  EXPECT_EQ(MaxDiff(RgbOf(r.bitmap), RgbOf(b)), 0);
}

TEST(TgaWriterTest, UncoveredFormatsWriteNothing) {
  TPxBitmap gray(4, 4, px8g);
  bool aborted = false;
  // An 8-bit gray bitmap, and below a 16-bit single-sample request, are refused without leaving a
  // byte in the stream.
  EXPECT_TRUE(WriteTga(gray, {}, nullptr, &aborted).empty());
  EXPECT_TRUE(aborted);
  TPxBitmap b = Colours(4, 4, 0);
  EXPECT_TRUE(WriteTga(b, {16, 1}, nullptr, &aborted).empty());
  EXPECT_TRUE(aborted);
}

TEST(TgaReaderTest, DamagedFiles) {
  // A colour map starting at 250 with 20 entries: the palette holds what fits.
  Bytes map = Header(1, 8, 2, 1, 0x20);
  // Colour map present, first index 250, 20 entries of 24 bits. Indices 250 to 255 take the first
  // 6 entries; the other 14 lie past the 256 of a palette. The pixels follow all 60 map bytes, and
  // index 250 gives entry 0, black.
  map[1] = 1, map[3] = 250, map[5] = 20, map[7] = 24;
  for (int i = 0; i < 20; ++i) map.insert(map.end(), {Byte(i), Byte(i), Byte(i)});
  map.insert(map.end(), {250, 255});
  TgaRead bounded;
  ReadTga(map, bounded);
  EXPECT_FALSE(bounded.progress.Aborted());
  EXPECT_EQ(bounded.bitmap.GetScanLine(0)[0], 0);

  struct Case {
    std::string what;
    Bytes file;
  };
  // At 24 bits the header asks for about 12.9 GB, while the data is one run of 128 pixels.
  Bytes giant = Header(10, 24, 0xFF, 0xFF, 0);
  giant[13] = giant[15] = 0xFF;
  giant.insert(giant.end(), {0xFF, 1, 2, 3});
  Bytes cut = Header(2, 24, 10, 10, 0);
  // 100 of the 300 bytes the rows need: three rows and a third of the fourth.
  cut.resize(cut.size() + 100);
  Bytes runs_short = Header(10, 24, 10, 10, 0);
  runs_short.insert(runs_short.end(), {0xFF, 1, 2});
  for (const Case& c : {Case{"type 4", Header(4, 24, 2, 2, 0)}, Case{"depth 12", Header(2, 12, 2, 2, 0)},
                        Case{"65535 x 65535 from 22 bytes", giant}, Case{"rows cut", cut},
                        Case{"run value cut", runs_short}, Case{"4-bit pixels", Header(3, 4, 2, 2, 0)}}) {
    TgaRead r;
    ReadTga(c.file, r);
    EXPECT_TRUE(r.progress.Aborted()) << c.what;
  }
}

}  // namespace
}  // namespace bwtest
