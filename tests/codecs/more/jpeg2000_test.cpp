// JPEG 2000: files of the reference encoder read to its decoder's pixels (their 8 most
// significant bits), ours read by its decoder to ours, the option text, alpha, and files
// that claim more than they hold.
#include <gtest/gtest.h>

#include <cmath>

#include "codecs/more/jpeg2000/jpeg2000.h"
#include "codecs/more/jpeg2000/jpeg2000_options.h"
#include "tests/codecs/more/codec_harness.h"
#include "tests/support/full_disk_stream.h"

namespace bwtest {
namespace {

// Checks the JPEG 2000 reader and writer against OpenJPEG's command-line tools and against each
// other. ReadJ2k and WriteJ2k run the codec over memory, and failure is read from the progress
// probe's abort flag, not from a return value. The fixture makes source pictures in a temporary
// directory, and Sub turns short command templates into commands on files there. Results from both
// sides are brought to the same PnmImage form before MaxDiff compares them. The remaining tests
// need no tool: they read back what the writer made, or damage its bytes at known offsets and
// expect an abort.
struct J2kRead {
  TPxBitmap bitmap;
  TIOParamsVals params;
  ProgressProbe progress;
  std::unique_ptr<TPxMask> mask;
};

// Nothing in out is reset here, so parameters set beforehand, such as IsNativePixelFormat, reach
// the decoder. Give each read a fresh J2kRead, or an earlier abort or mask could be taken for this
// one's.
void ReadJ2k(const Bytes& bytes, J2kRead& out, bool preview = false) {
  TPxMemStream s(bytes.data(), Int64(bytes.size()));
  DecodeJpeg2000(s, out.bitmap, out.params, out.progress.rec, preview, out.mask);
}

// Format 0 writes a JP2 container, 1 the bare code stream. The encoder may change p to what it
// really wrote, as the one-bit case below relies on, so a caller that reuses p carries those
// changes along.
Bytes WriteJ2k(TPxBitmap& b, int format, TIOParamsVals& p, bool* aborted = nullptr) {
  TMemoryStream s;
  ProgressProbe progress;
  EncodeJpeg2000(s, b, p, progress.rec, format);
  if (aborted) *aborted = progress.Aborted();
  return StreamBytes(s);
}

// A tool's samples of precision prec cut to their 8 most significant bits.
PnmImage Top8(const PnmImage& in, int prec) {
  PnmImage out = in;
  // A 12-bit 4095 is shifted by 4 to 255 and a 16-bit 65535 by 8 to 255; 8-bit samples stay as
  // they are. The low bits are cut, not rounded, so a reader that rounds would differ by a level.
  for (auto& s : out.samples) s = uint16_t(prec >= 8 ? s >> (prec - 8) : s << (8 - prec));
  out.maxval = 255;
  // Grey is repeated into three channels, since the bitmap it is compared with comes from RgbOf as
  // colour.
  if (out.channels == 1) {
    PnmImage rgb = out;
    rgb.channels = 3;
    rgb.samples.resize(out.samples.size() * 3);
    for (size_t i = 0; i < out.samples.size(); ++i)
      for (int c = 0; c < 3; ++c) rgb.samples[i * 3 + size_t(c)] = out.samples[i];
    return rgb;
  }
  return out;
}

// Samples go in row by row from the top, the order of a PGM file, so the mask can be compared
// directly with the alpha picture the tool extracts.
PnmImage MaskImage(const TPxMask& m) {
  PnmImage img;
  img.width = m.Width(), img.height = m.Height(), img.channels = 1;
  for (int y = 0; y < m.Height(); ++y)
    for (int x = 0; x < m.Width(); ++x) img.samples.push_back(m.GetPixel(x, y));
  return img;
}

// Replaces each $name, up to the next space or the end, with the quoted path of that file in dir.
// The search restarts from the beginning every time, so it ends only if the inserted paths hold no
// '$'; names cannot contain spaces.
std::string Sub(std::string cmd, const TempDir& dir) {
  for (size_t at; (at = cmd.find('$')) != std::string::npos;) {
    const size_t end = cmd.find(' ', at);
    // A name that ends the command has no space after it and takes the rest of the text. The 1
    // leaves out the '$', which the replace below adds back to the length it removes.
    const std::string name = cmd.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    cmd.replace(at, name.size() + 1, Quote(dir.file(name)));
  }
  return cmd;
}

// Every test gets its own directory with the same 48 x 40 picture in several forms, so files one
// test writes cannot reach another.
class Jpeg2000ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string im = kConvert;
    const std::string src = MakeToolPicture(dir, "src.png", 48, 40);
    ASSERT_EQ(bwtest::Run(im + " " + Quote(src) + " " + Quote(dir.file("rgb.ppm"))).exit_code, 0);
    ASSERT_EQ(bwtest::Run(im + " " + Quote(src) + " -colorspace gray " + Quote(dir.file("g8.pgm"))).exit_code, 0);
    ASSERT_EQ(bwtest::Run(im + " " + Quote(src) + " -colorspace gray -depth 16 -evaluate multiply 0.0625 -evaluate add 1 "
                          "-depth 12 " + Quote(dir.file("g12.pgm"))).exit_code, 0);
    ASSERT_EQ(bwtest::Run(im + " " + Quote(src) + " -colorspace gray -depth 16 " + Quote(dir.file("g16.pgm"))).exit_code, 0);
    // Alpha rises from 0 in the left column to 47/48 of full in the right one, so no column is
    // opaque and the encoder has a real alpha component to keep.
    ASSERT_EQ(bwtest::Run(im + " " + Quote(src) + " -alpha set -channel A -fx 'i/w' +channel " +
                          Quote(dir.file("rgba.png"))).exit_code, 0);
    // Three planes of 8 bits: full-size red, chroma-like planes of every second pixel.
    Bytes raw;
    // 1,920 red bytes and two planes of 480 make 2,880, the amount the -F option 48,40,3,8 with
    // 1x1:2x2:2x2 describes. Values wrap at 256: i = 37 gives 259, stored as 3.
    for (int i = 0; i < 48 * 40; ++i) raw.push_back(Byte(i * 7));
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 24 * 20; ++i) raw.push_back(Byte(255 - i * (3 + c)));
    WriteFileBytes(dir.file("sub.raw"), raw);
  }
  TempDir dir;
};

TEST_F(Jpeg2000ToolsTest, EncoderFilesReadToTheDecodersPixels) {
  struct Case {
    std::string make, name;
    int prec;
    bool alpha;
  };
  // Between them the cases cover both containers, lossy rates, 16 x 16 tiles, three grey depths,
  // alpha and subsampled planes.
  const std::vector<Case> cases{
      {"opj_compress -i $rgb.ppm -o $a.jp2", "a.jp2", 8, false},
      {"opj_compress -i $rgb.ppm -o $a.j2k -r 20", "a.j2k", 8, false},
      {"opj_compress -i $rgb.ppm -o $t.jp2 -t 16,16 -n 3", "t.jp2", 8, false},
      {"opj_compress -i $g8.pgm -o $g.j2k", "g.j2k", 8, false},
      {"opj_compress -i $g12.pgm -o $g12.jp2", "g12.jp2", 12, false},
      {"opj_compress -i $g16.pgm -o $g16.j2k -r 10", "g16.j2k", 16, false},
      {"opj_compress -i $rgba.png -o $rgba.jp2", "rgba.jp2", 8, true},
      {"opj_compress -i $sub.raw -o $sub.j2k -F 48,40,3,8,u@1x1:2x2:2x2", "sub.j2k", 8, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(bwtest::Run(Sub(c.make, dir) + " > /dev/null").exit_code, 0) << c.make;
    J2kRead r;
    ReadJ2k(ReadFileBytes(dir.file(c.name)), r);
    ASSERT_FALSE(r.progress.Aborted()) << c.name;
    // The parameters report the file's own precision, 12 for g12.jp2, even though the bitmap is
    // compared at 8 bits.
    EXPECT_EQ(r.params.BitsPerSample(), c.prec) << c.name;
    // The first letter of the name marks a grey case, so a new case must be named accordingly. The
    // extension chosen next decides which format the decoder tool writes.
    const bool gray = c.name[0] == 'g';
    const std::string out = dir.file(gray ? "out.pgm" : c.alpha ? "out.png" : "out.ppm");
    // Upsampling brings the 24 x 20 planes of sub.j2k to 48 x 40, the size of the bitmap it is
    // compared with.
    ASSERT_EQ(bwtest::Run("opj_decompress -upsample -i " + Quote(dir.file(c.name)) + " -o " + Quote(out) + " > /dev/null").exit_code, 0);
    PnmImage want;
    // The PNG holds colour and alpha together, so each is extracted and compared separately:
    // colour with the bitmap, alpha with the mask.
    if (c.alpha) {
      ASSERT_TRUE(ToolRgb(std::string(kConvert) + " " + Quote(out) + " -alpha off " + Quote(dir.file("o.ppm")), dir.file("o.ppm"), want));
      PnmImage alpha;
      ASSERT_EQ(bwtest::Run(std::string(kConvert) + " " + Quote(out) + " -alpha extract " + Quote(dir.file("a.pgm"))).exit_code, 0);
      ASSERT_TRUE(ReadPnm(dir.file("a.pgm"), alpha));
      ASSERT_NE(r.mask, nullptr) << c.name;
      EXPECT_EQ(MaxDiff(MaskImage(*r.mask), alpha), 0) << c.name;
    } else {
      ASSERT_TRUE(ReadPnm(out, want));
      want = Top8(want, c.prec);
      EXPECT_EQ(r.mask, nullptr) << c.name;
    }
    // Luma and chroma become colours through this reader's own tables, a level apart at most.
    EXPECT_LE(MaxDiff(RgbOf(r.bitmap), want), c.name == "sub.j2k" ? 1 : 0) << c.name;
  }
}

// The samples of a px16g as a one-channel image, and the reference decoder's of a file.
PnmImage Samples16(const TPxBitmap& b) {
  PnmImage img;
  // The maximum is that of the 16-bit pixel, whatever the file's precision; samples are copied
  // unscaled, so those of a 12-bit file still end at 4095.
  img.width = b.Width(), img.height = b.Height(), img.channels = 1, img.maxval = 65535;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) img.samples.push_back(reinterpret_cast<const Word*>(b.GetScanLine(y))[x]);
  return img;
}

// Unlike the test above, this neither upsamples nor cuts to 8 bits. If the tool fails, the image
// returned has no samples.
PnmImage ToolSamples(const TempDir& dir, const std::string& name) {
  PnmImage want;
  const std::string out = dir.file(name + ".native.pgm");
  if (bwtest::Run("opj_decompress -i " + Quote(dir.file(name)) + " -o " + Quote(out) + " > /dev/null").exit_code == 0)
    ReadPnm(out, want);
  return want;
}

// Asked for native pixels, grey of more than 8 bits comes out as px16g holding the decoder's
// samples themselves; 8-bit grey and colour stay as they were.
TEST_F(Jpeg2000ToolsTest, NativeWideGreyKeepsItsSamples) {
  struct Case {
    std::string make, name;
    TPxPixelFormat format;
  };
  const std::vector<Case> cases{
      {"opj_compress -i $g12.pgm -o $g12.jp2", "g12.jp2", px16g},
      {"opj_compress -i $g16.pgm -o $g16.j2k -r 10", "g16.j2k", px16g},
      {"opj_compress -i $g8.pgm -o $g.j2k", "g.j2k", px24RGB},
      {"opj_compress -i $rgb.ppm -o $a.jp2", "a.jp2", px24RGB},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(bwtest::Run(Sub(c.make, dir) + " > /dev/null").exit_code, 0) << c.make;
    const Bytes file = ReadFileBytes(dir.file(c.name));
    // The same bytes are read twice with only the native flag differing, so for 8-bit files the
    // plain read shows that the flag changes no pixel.
    J2kRead native, plain;
    native.params.IsNativePixelFormat = true;
    ReadJ2k(file, native);
    ReadJ2k(file, plain);
    ASSERT_FALSE(native.progress.Aborted()) << c.name;
    ASSERT_EQ(native.bitmap.PixelFormat(), c.format) << c.name;
    if (c.format == px24RGB) {
      EXPECT_EQ(MaxDiff(RgbOf(native.bitmap), RgbOf(plain.bitmap)), 0) << c.name;
    } else {
      EXPECT_EQ(MaxDiff(Samples16(native.bitmap), ToolSamples(dir, c.name)), 0) << c.name;
    }
  }
}

// Ours: lossless files read back exactly by the reference decoder; the rate and order the
// options ask for are what the file holds.
TEST_F(Jpeg2000ToolsTest, OurFilesReadInTheDecoder) {
  PnmImage rgb;
  ASSERT_TRUE(ReadPnm(dir.file("rgb.ppm"), rgb));
  TPxBitmap picture(48, 40, px24RGB);
  // TRGB is filled blue first while the PPM holds red first, hence channels 2, 1, 0.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x)
      reinterpret_cast<TRGB*>(picture.GetScanLine(y))[x] = TRGB{Byte(rgb.at(x, y, 2)), Byte(rgb.at(x, y, 1)), Byte(rgb.at(x, y, 0))};
  for (int format : {0, 1}) {
    TIOParamsVals p;
    p.fBitsPerSample = 8;
    p.fJ2000_ColorSpace = ioJ2000_RGB;
    // Rate 1 asks for lossless coding, which is why the comparisons below allow no difference at
    // all.
    p.fJ2000_Rate = 1;
    const Bytes file = WriteJ2k(picture, format, p);
    const std::string name = format == 0 ? "ours.jp2" : "ours.j2k";
    WriteFileBytes(dir.file(name), file);
    ASSERT_EQ(bwtest::Run("opj_decompress -i " + Quote(dir.file(name)) + " -o " + Quote(dir.file("back.ppm")) + " > /dev/null").exit_code, 0);
    PnmImage back;
    ASSERT_TRUE(ReadPnm(dir.file("back.ppm"), back));
    EXPECT_EQ(MaxDiff(back, rgb), 0) << name;
    J2kRead ours;
    ReadJ2k(file, ours);
    EXPECT_EQ(MaxDiff(RgbOf(ours.bitmap), rgb), 0) << name;
  }
  // A tenth of the size, by resolution first.
  TIOParamsVals lossy;
  lossy.fBitsPerSample = 8;
  lossy.fJ2000_ColorSpace = ioJ2000_RGB;
  lossy.fJ2000_Rate = 0.1;
  lossy.fJ2000_ScalableBy = ioJ2000_Resolution;
  const Bytes small = WriteJ2k(picture, 1, lossy);
  // The raw picture is 5,760 bytes, so a tenth is 576; the extra 200 leave room for headers.
  EXPECT_LT(small.size(), size_t(48 * 40 * 3 / 10 + 200));
  WriteFileBytes(dir.file("small.j2k"), small);
  const CommandResult dump = bwtest::Run("opj_dump -i " + Quote(dir.file("small.j2k")));
  // The dump numbers the orders: 0 by layer first, 1 by resolution first.
  EXPECT_NE(dump.out.find("prg=0x1"), std::string::npos) << dump.out;
}

TEST(Jpeg2000Test, OptionText) {
  TIOParamsVals p;
  EXPECT_EQ(Jpeg2000Options(p), "rate=0.07 prg=lrcp");
  p.fJ2000_Rate = 0.5;
  p.fJ2000_ScalableBy = ioJ2000_Resolution;
  EXPECT_EQ(Jpeg2000Options(p), "rate=0.5 prg=rlcp");
  opj_cparameters_t c;
  opj_set_default_encoder_parameters(&c);
  ASSERT_TRUE(ApplyJpeg2000Options("rate=0.5 prg=rlcp", c));
  EXPECT_EQ(c.prog_order, OPJ_RLCP);
  // The option is a fraction of the raw size, but OpenJPEG takes a compression ratio, its inverse:
  // 1 / 0.5 = 2. Rate 1 becomes 0 below, which OpenJPEG treats as lossless, and rate 0, having no
  // inverse, is refused.
  EXPECT_FLOAT_EQ(c.tcp_rates[0], 2.0f);
  ASSERT_TRUE(ApplyJpeg2000Options("rate=1 prg=lrcp", c));
  EXPECT_EQ(c.tcp_rates[0], 0.0f);
  EXPECT_FALSE(ApplyJpeg2000Options("rate=0 prg=lrcp", c));
  EXPECT_FALSE(ApplyJpeg2000Options("rate=0.1 prg=cprl", c));
}

TEST(Jpeg2000Test, BothContainersAlphaAndOneBit) {
  TPxBitmap b(9, 7, px24RGB);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) reinterpret_cast<TRGB*>(b.GetScanLine(y))[x] = TRGB{Byte(x * 20), Byte(y * 30), 99};
  TIOParamsVals p;
  p.fJ2000_ColorSpace = ioJ2000_RGB;
  p.fJ2000_Rate = 1;
  J2kRead jp2, j2k;
  ReadJ2k(WriteJ2k(b, 0, p), jp2);
  ReadJ2k(WriteJ2k(b, 1, p), j2k);
  ASSERT_FALSE(jp2.progress.Aborted());
  EXPECT_EQ(MaxDiff(RgbOf(jp2.bitmap), RgbOf(b)), 0);
  EXPECT_EQ(MaxDiff(RgbOf(j2k.bitmap), RgbOf(jp2.bitmap)), 0);

  // Opaque alpha adds no component; a partly transparent one comes back.
  TPxBitmap& alpha = b.AlphaChannel();
  alpha.Fill(clWhite);
  J2kRead opaque;
  ReadJ2k(WriteJ2k(b, 0, p), opaque);
  EXPECT_EQ(opaque.mask, nullptr);
  // A single pixel below 255 is enough to make the writer add the alpha component. Scan lines are
  // indexed by row first, GetPixel by x first, so this is pixel (3, 2).
  alpha.GetScanLine(2)[3] = 40;
  J2kRead seethrough;
  ReadJ2k(WriteJ2k(b, 0, p), seethrough);
  ASSERT_NE(seethrough.mask, nullptr);
  EXPECT_EQ(seethrough.mask->GetPixel(3, 2), 40);

  TPxBitmap bits(10, 3, px1g);
  // 0xA0 is 1010 0000, so pixels 0 and 2 of the middle row are set.
  bits.GetScanLine(1)[0] = 0xA0;
  TIOParamsVals q;
  q.fJ2000_ColorSpace = ioJ2000_RGB;
  q.fJ2000_Rate = 1;
  J2kRead one;
  ReadJ2k(WriteJ2k(bits, 0, q), one);
  // RGB was asked for, but a one-bit picture is written as grey and the encoder records that in
  // the caller's parameters.
  EXPECT_EQ(q.J2000_ColorSpace(), ioJ2000_GRAYLEV);
  EXPECT_EQ(q.BitsPerSample(), 1);
  ASSERT_EQ(one.bitmap.PixelFormat(), px1g);
  // The mask keeps the first three pixels, enough to catch a shifted or inverted row.
  EXPECT_EQ(one.bitmap.GetScanLine(1)[0] & 0xE0, 0xA0);
}

TEST(Jpeg2000Test, FailuresSetTheAbortFlag) {
  TPxBitmap b(64, 64, px24RGB);
  TIOParamsVals p;
  p.fJ2000_Rate = 1;
  p.fJ2000_ColorSpace = ioJ2000_RGB;
  // A full volume: the encoder's short write is a failure, not a written image.
  TFullDiskStream full(100);
  ProgressProbe progress;
  EncodeJpeg2000(full, b, p, progress.rec, 0);
  EXPECT_TRUE(progress.Aborted());

  // The bare code stream is used because its size fields sit at fixed offsets; a JP2 container
  // would put boxes in front of them.
  const Bytes good = WriteJ2k(b, 1, p);
  // SIZ at byte 2: Lsiz, Rsiz, then the image's width and height and the tile's.
  Bytes giant = good;
  // Sizes are four bytes, high byte first, so 64 becomes 0x7FFF0040. The tile grows with the
  // image, so one tile still covers it and only the claimed size is out of proportion.
  for (int at : {8, 12, 24, 28}) giant[size_t(at)] = 0x7F, giant[size_t(at) + 1] = 0xFF;
  // Tiles of one pixel: 4,096 of them in a stream of a few hundred bytes.
  Bytes tiny_tiles = good;
  for (int at : {24, 28}) tiny_tiles[size_t(at)] = 0, tiny_tiles[size_t(at) + 1] = 0, tiny_tiles[size_t(at) + 2] = 0,
                          tiny_tiles[size_t(at) + 3] = 1;
  Bytes cut = good;
  cut.resize(cut.size() / 2);
  struct Case {
    std::string what;
    Bytes file;
  };
  for (const Case& c : {Case{"no signature", Bytes(40, 7)}, Case{"2 billion pixels a side from a few bytes", giant},
                        Case{"more tiles than the stream has bytes for", tiny_tiles},
                        Case{"half the code stream", cut}}) {
    J2kRead r;
    ReadJ2k(c.file, r);
    EXPECT_TRUE(r.progress.Aborted()) << c.what;
  }
}

// A colour space of three colours with one component cannot be shown.
TEST(Jpeg2000Test, RgbSpaceWithOneComponentIsRefused) {
  TPxBitmap b(8, 8, px24RGB);
  TIOParamsVals p;
  p.fJ2000_Rate = 1;
  p.fJ2000_ColorSpace = ioJ2000_GRAYLEV;
  // Format 0 is needed here, since the colour space box searched for next exists only in the
  // container.
  Bytes file = WriteJ2k(b, 0, p);
  const std::string text(file.begin(), file.end());
  const size_t colr = text.find("colr");
  ASSERT_NE(colr, std::string::npos);
  ASSERT_EQ(file[colr + 4], 1);  // an enumerated colour space follows
  // Reading the untouched file first proves that it is valid, so the later abort comes from the
  // one changed byte.
  J2kRead gray;
  ReadJ2k(file, gray);
  ASSERT_FALSE(gray.progress.Aborted());
  // After the four letters come three single bytes and a four-byte number, high byte first; offset
  // 10 is its lowest byte.
  file[colr + 10] = 16;  // sRGB
  J2kRead r;
  ReadJ2k(file, r);
  EXPECT_TRUE(r.progress.Aborted());
}

}  // namespace
}  // namespace bwtest
