// PCX and DCX: files of ImageMagick and netpbm read to their pixels, ours read back by
// them, the run-length bytes, the DCX page table, and damaged headers and data.
#include <gtest/gtest.h>

#include "codecs/more/pcx/pcx.h"
#include "codecs/more/pcx/pcx_rle.h"
#include "platform/pximage/global_settings.h"
#include "tests/codecs/more/codec_harness.h"

namespace bwtest {
namespace {

// Runs the PCX and DCX readers and writers over streams in memory and compares pixels, page counts
// and file bytes with known values or with what the command-line tools make of the same file. A
// read goes through ReadPcx or ReadDcxPage into a fresh PcxRead, whose bitmap, parameters and
// abort flag the test then inspects. Files come from three sources: the tools, our writer through
// WritePcx and InsertDcx, and headers built byte by byte with EgaHeader. Tests that use the tools
// create their files in a temporary directory first, so a failed command has to stop the test
// before anything is read.
struct PcxRead {
  TPxBitmap bitmap;
  TIOParamsVals params;
  ProgressProbe progress;
  TFailureReason reason;
};

// The reason is attached before decoding so that a test can check the text of a failure as well as
// the abort flag. A plain PCX fills the whole stream, so the full byte count is passed as the
// length of the image.
void ReadPcx(const Bytes& bytes, PcxRead& out, bool preview = false) {
  out.progress.rec.Reason = &out.reason;
  TPxMemStream s(bytes.data(), Int64(bytes.size()));
  DecodePcx(s, out.bitmap, out.params, Integer(bytes.size()), out.progress.rec, preview);
}

// The page is chosen through the parameters, so the index has to be set before the call. DecodeDcx
// writes the index it used and the page count back into the same object.
void ReadDcxPage(const Bytes& bytes, int page, PcxRead& out) {
  TPxMemStream s(bytes.data(), Int64(bytes.size()));
  out.params.SetImageIndex(page);
  DecodeDcx(s, out.bitmap, out.params, out.progress.rec, false);
}

// Writes at a depth given as bits per sample and samples per pixel.
Bytes WritePcx(TPxBitmap& b, int bits, int samples, bool rle = true, bool* aborted = nullptr) {
  TMemoryStream s;
  TIOParamsVals p;
  p.fBitsPerSample = bits;
  p.fSamplesPerPixel = samples;
  // Version 5 is the PCX version that has 24-bit planes and a 256-colour palette at the end of the
  // file.
  p.fPCX_Version = 5;
  p.fPCX_Compression = rle ? ioPCX_RLE : ioPCX_UNCOMPRESSED;
  p.fDpiX = 150, p.fDpiY = 150;
  ProgressProbe progress;
  EncodePcx(s, b, p, progress.rec);
  // The abort flag is handed out by pointer, so callers that compare just the bytes can leave it
  // out.
  if (aborted) *aborted = progress.Aborted();
  return StreamBytes(s);
}

// A picture of few colours (so that 4- and 8-bit output is exact) with an odd width.
TPxBitmap FewColours(int w, int h, int colours) {
  TPxBitmap b(w, h, px24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Blocks of three by two pixels share an index, which gives runs for the packer. The count
      // is an upper bound: at 61 x 23 the largest sum is 20 + 11 = 31, so asking for 200 gives 32
      // colours.
      const int i = (x / 3 + y / 2) % colours;
      // TRGB is filled blue first. Because 37 is odd, i * 37 modulo 256 differs for each index
      // below 256, so two indices cannot fall together into one colour.
      reinterpret_cast<TRGB*>(b.GetScanLine(y))[x] = TRGB{Byte(i * 37), Byte(255 - i * 11), Byte(i * 90 % 256)};
    }
  return b;
}

// White where the picture is light, black elsewhere, the first pixel white.
void PaintBlackAndWhite(TPxBitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      TRGB& p = reinterpret_cast<TRGB*>(b.GetScanLine(y))[x];
      // Sums 0, 1, 2, 3, 4 give white, black, white, white, black. Runs stay at one or two pixels
      // and each row is shifted against the one above, so swapped bits or rows show up.
      const Byte v = (x + y) % 3 == 1 ? 0 : 255;
      p = TRGB{v, v, v};
    }
}

// Makes a PNG with the tools, converts it to a pixmap and copies that into a bitmap. The channels
// are turned round on the way: the pixmap has red at 0, while TRGB takes blue first. EXPECT is
// used because a function that returns a value cannot contain ASSERT.
TPxBitmap ToolPicture(const TempDir& dir, int w, int h) {
  PnmImage ppm;
  const std::string png = MakeToolPicture(dir, "pic.png", w, h);
  EXPECT_TRUE(ToolRgb(std::string(kConvert) + " " + Quote(png) + " " + Quote(dir.file("pic.ppm")), dir.file("pic.ppm"), ppm));
  TPxBitmap b(w, h, px24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      reinterpret_cast<TRGB*>(b.GetScanLine(y))[x] =
          TRGB{Byte(ppm.at(x, y, 2)), Byte(ppm.at(x, y, 1)), Byte(ppm.at(x, y, 0))};
  return b;
}

// The command itself has to write the file named by ppm, which is then read back as the reference
// picture. A failure is recorded with the command's text, and the caller still receives an image
// to compare.
PnmImage ToolPixels(const std::string& command, const std::string& ppm) {
  PnmImage out;
  EXPECT_TRUE(ToolRgb(command, ppm, out)) << command;
  return out;
}

// Files the tools write at every depth they offer read to the pixels the tools read back.
TEST(PcxToolsTest, ToolFilesReadToTheToolsPixels) {
  TempDir dir;
  // The odd width matters for padding: 61 one-bit pixels need 7.625 bytes and 61 four-bit pixels
  // 30.5, so lines end in unused bits.
  const std::string png = MakeToolPicture(dir, "src.png", 61, 37);
  struct Case {
    std::string name, make;
  };
  // In each command %s stands for the source picture and %o for the file to make. Both have to
  // occur in a template, since replace throws when find returns npos.
  const std::vector<Case> cases{
      {"im24.pcx", std::string(kConvert) + " %s -type truecolor %o"},
      {"im8.pcx", std::string(kConvert) + " %s -colors 200 -type palette %o"},
      {"im1.pcx", std::string(kConvert) + " %s -threshold 50% -type bilevel %o"},
      {"np24.pcx", "pngtopnm %s | ppmtopcx -24bit > %o"},
      {"np8.pcx", "pngtopnm %s | pnmquant 200 2>/dev/null | ppmtopcx -8bit > %o"},
      {"np16.pcx", "pngtopnm %s | pnmquant 16 2>/dev/null | ppmtopcx > %o"},
      {"np4packed.pcx", "pngtopnm %s | pnmquant 16 2>/dev/null | ppmtopcx -packed > %o"},
      {"np1.pcx", "pngtopnm %s | ppmtopgm | pgmtopbm | ppmtopcx > %o"},
  };
  for (const Case& c : cases) {
    std::string cmd = c.make;
    cmd.replace(cmd.find("%s"), 2, Quote(png));
    cmd.replace(cmd.find("%o"), 2, Quote(dir.file(c.name)));
    ASSERT_EQ(bwtest::Run(cmd).exit_code, 0) << cmd;
    PcxRead r;
    ReadPcx(ReadFileBytes(dir.file(c.name)), r);
    ASSERT_FALSE(r.progress.Aborted()) << c.name;
    // netpbm is the reference for ImageMagick's files too. PCX loses nothing, so the difference
    // allowed is 0.
    const PnmImage want = ToolPixels("pcxtoppm " + Quote(dir.file(c.name)) + " > " + Quote(dir.file("w.ppm")), dir.file("w.ppm"));
    EXPECT_EQ(MaxDiff(RgbOf(r.bitmap), want), 0) << c.name;
  }
}

// Ours, at every depth, raw and run-length, with an odd width: netpbm and ImageMagick read
// the pixels we hold.
TEST(PcxToolsTest, OurFilesReadInTheTools) {
  TempDir dir;
  struct Case {
    int bits, samples, colours;
    bool rle;
  };
  // A colour count of 0 selects the full-colour tool picture, which just the 24-bit form can hold
  // exactly. The other cases use a picture limited to what their palette can hold.
  for (const Case& c : {Case{8, 3, 0, true}, Case{8, 3, 0, false}, Case{8, 1, 200, true}, Case{8, 1, 200, false},
                        Case{4, 1, 16, true}, Case{4, 1, 16, false}, Case{1, 1, 2, true}, Case{1, 1, 2, false}}) {
    TPxBitmap picture = c.colours ? FewColours(61, 23, c.colours) : ToolPicture(dir, 61, 23);
    // FewColours would give (0, 255, 0) and (37, 244, 90), blue first, and neither is black or
    // white, so a one-bit file could not return them exactly.
    if (c.colours == 2) PaintBlackAndWhite(picture);
    const Bytes file = WritePcx(picture, c.bits, c.samples, c.rle);
    const std::string label = std::to_string(c.bits * c.samples) + (c.rle ? " rle" : " raw");
    WriteFileBytes(dir.file("ours.pcx"), file);
    PcxRead back;
    ReadPcx(file, back);
    ASSERT_FALSE(back.progress.Aborted()) << label;
    const PnmImage ours = RgbOf(back.bitmap);
    // Our own reading is tied to the source picture first. The tools are then compared with that
    // reading, so agreement there means agreement with the source as well.
    EXPECT_EQ(MaxDiff(ours, RgbOf(picture)), 0) << label;
    // netpbm reads run-length files only; ImageMagick reads no four-bit packed pixels and
    // takes one-bit files (netpbm's too) inverted.
    if (c.rle) {
      EXPECT_EQ(MaxDiff(ToolPixels("pcxtoppm " + Quote(dir.file("ours.pcx")) + " > " + Quote(dir.file("n.ppm")), dir.file("n.ppm")), ours), 0) << label;
    }
    // Eight bits per sample takes in the 24-bit and the 256-colour files, raw and packed. Raw
    // files of four bits or one bit are therefore checked by our own reader alone.
    if (c.bits == 8) {
      EXPECT_EQ(MaxDiff(ToolPixels(std::string(kConvert) + " " + Quote(dir.file("ours.pcx")) + " " + Quote(dir.file("m.ppm")), dir.file("m.ppm")), ours), 0) << label;
    }
  }
}

// ImageMagick's three-page container, read page by page; the count and clamped index.
TEST(PcxToolsTest, ImageMagickDcxPages) {
  TempDir dir;
  const std::string make = std::string(kConvert) + " -size 20x10 xc:red -size 30x12 xc:lime -size 9x40 xc:blue " +
                           Quote(dir.file("three.dcx"));
  ASSERT_EQ(bwtest::Run(make).exit_code, 0);
  const Bytes file = ReadFileBytes(dir.file("three.dcx"));
  TPxMemStream s(file.data(), Int64(file.size()));
  EXPECT_EQ(CountDcxFrames(s), 3);
  // The pages differ in width as well as colour, so reading the wrong page cannot go unnoticed.
  const int widths[] = {20, 30, 9};
  // Blue comes first in TRGB, so {0, 0, 255} is the red page.
  const TRGB colours[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
  for (int page = 0; page < 3; ++page) {
    PcxRead r;
    ReadDcxPage(file, page, r);
    ASSERT_FALSE(r.progress.Aborted()) << page;
    EXPECT_EQ(r.bitmap.Width(), widths[page]);
    EXPECT_EQ(r.params.ImageCount(), 3);
    // Red and green are enough to tell the pages apart: they are (255, 0), (0, 255) and (0, 0).
    EXPECT_EQ(RgbOf(r.bitmap).at(3, 3, 0), colours[page].r) << page;
    EXPECT_EQ(RgbOf(r.bitmap).at(3, 3, 1), colours[page].g) << page;
  }
  // Index 7 of three pages is brought back to the last one, 2, and the parameters report the index
  // really read.
  PcxRead past;
  ReadDcxPage(file, 7, past);
  EXPECT_EQ(past.params.ImageIndex(), 2);
  EXPECT_EQ(past.bitmap.Width(), 9);
}

// A code of 0xC0 plus a count, at most 63, repeats the byte after it. A hundred sevens become 63 +
// 37, which is 0xFF 7 and 0xE5 7. A single 0xC5 would look like a code, so it is written as a run
// of one. The three-byte line gets a literal 0 to make its length even.
TEST(PcxRunLengthTest, PackedBytes) {
  struct Case {
    Bytes line, packed;
  };
  const Bytes hundred(100, 7);
  for (const Case& c : {Case{hundred, {0xFF, 7, 0xE5, 7}}, Case{{0xC5, 1}, {0xC1, 0xC5, 1}},
                        Case{{1, 2, 2, 3}, {1, 0xC2, 2, 3}}, Case{{5, 6, 7}, {5, 6, 7, 0}}}) {
    // At worst each byte is 0xC0 or more and takes two bytes, and an odd line adds one for
    // padding, hence 2 * n + 1.
    Bytes out(2 * c.line.size() + 1);
    out.resize(PackPcxLine(out.data(), c.line.data(), c.line.size(), 1));
    EXPECT_EQ(out, c.packed) << c.line.size();
  }
}

// 0xC5 9 is a run of five: the first line takes three and the second takes the two left over, then
// the literal 4. The final 0xC3 has no byte to repeat, so the third line is zeros. Short() turns
// true when that line is asked for, not before.
TEST(PcxRunLengthTest, RunGoesOnIntoTheNextLineAndShortDataIsZero) {
  const Bytes data{0xC5, 9, 4, 0xC3};
  TPcxLineDecoder d(data.data(), data.size(), true);
  Byte a[3], b[3], c[3];
  d.Next(a, 3);
  d.Next(b, 3);
  EXPECT_EQ(Bytes(a, a + 3), (Bytes{9, 9, 9}));
  EXPECT_EQ(Bytes(b, b + 3), (Bytes{9, 9, 4}));
  EXPECT_FALSE(d.Short());
  d.Next(c, 3);
  EXPECT_EQ(Bytes(c, c + 3), (Bytes{0, 0, 0}));
  EXPECT_TRUE(d.Short());
}

// An odd-width 256-colour image: even lines ending in a literal 0, the palette at the end.
TEST(PcxFormatTest, OddWidthPaletteImageLayout) {
  TPxBitmap b = FewColours(5, 2, 3);
  const Bytes f = WritePcx(b, 8, 1);
  // Bytes 66 and 67 hold the line length, low byte first. Five pixels are padded to an even 6.
  EXPECT_EQ(f[66] | f[67] << 8, 6);
  // The header takes 128 bytes. The palette takes 769: a marker byte of 12 and 256 entries of
  // three bytes.
  ASSERT_GE(f.size(), size_t(128 + 769));
  EXPECT_EQ(f[f.size() - 769], 12);
  PcxRead r;
  ReadPcx(f, r);
  ASSERT_FALSE(r.progress.Aborted());
  EXPECT_EQ(MaxDiff(RgbOf(r.bitmap), RgbOf(b)), 0);
  // The whole palette is stored and reported, although the picture has at most three colours.
  EXPECT_EQ(r.params.ColorMapCount(), 256);
}

// Builds a 128-byte run-length header whose window starts at 0, so the last column and row are
// stored as w - 1 and h - 1. Palette entry i is red i * 16, green i, blue 200, which lets a test
// read the index from the red sample: 80 means entry 5. Line length and resolution are stored in
// their low byte, so they have to stay below 256.
Bytes EgaHeader(int w, int h, int bits, int planes, int bpl, int dpix, int dpiy) {
  Bytes f(128, 0);
  f[0] = 10, f[1] = 5, f[2] = 1, f[3] = Byte(bits);
  f[8] = Byte(w - 1), f[9] = Byte((w - 1) >> 8), f[10] = Byte(h - 1), f[11] = Byte((h - 1) >> 8);
  f[12] = Byte(dpix), f[14] = Byte(dpiy);
  for (int i = 0; i < 16; ++i) f[16 + 3 * i] = Byte(i * 16), f[17 + 3 * i] = Byte(i), f[18 + 3 * i] = 200;
  f[65] = Byte(planes);
  f[66] = Byte(bpl);
  return f;
}

// The 16-colour four-plane form: plane k gives bit k of the index into the header palette.
TEST(PcxFormatTest, EgaPlanesAndDefaultResolution) {
  Bytes f = EgaHeader(8, 1, 1, 4, 2, 0, 96);
  // Pixel 0 has index 1 + 4 = 5, pixel 7 index 2 + 8 = 10; raw bytes by run-length codes.
  for (Byte plane : {Byte(0x80), Byte(0x01), Byte(0x80), Byte(0x01)}) {
    // A byte of 0xC0 or more would be taken for a run code and needs a run of one. The plane bytes
    // here, 0x80 and 0x01, are smaller and go out as they are. The 0 after each fills the two-byte
    // line.
    f.push_back(plane >= 0xC0 ? 0xC1 : plane);
    if (plane >= 0xC0) f.push_back(plane);
    f.push_back(0);
  }
  PcxRead r;
  ReadPcx(f, r);
  ASSERT_FALSE(r.progress.Aborted());
  // Four planes of one bit are reported as one sample of four bits, the form in which the picture
  // has a 16-entry palette.
  EXPECT_EQ(r.params.BitsPerSample(), 4);
  EXPECT_EQ(r.params.SamplesPerPixel(), 1);
  EXPECT_EQ(r.params.ColorMapCount(), 16);
  // The header gives 0 across and 96 down, and both directions are expected to take the default.
  EXPECT_EQ(r.params.DpiX(), PxGlobalSettings().DefaultDPIX);
  EXPECT_EQ(r.params.DpiY(), PxGlobalSettings().DefaultDPIY);
  const PnmImage px = RgbOf(r.bitmap);
  EXPECT_EQ(px.at(0, 0, 0), 5 * 16);
  EXPECT_EQ(px.at(7, 0, 0), 10 * 16);
  // No plane has a bit for pixel 3, so it takes entry 0, whose red is 0.
  EXPECT_EQ(px.at(3, 0, 0), 0);
}

// Damaged files fail with the abort flag, never read past what they hold, and never ask
// for memory their size cannot justify.
TEST(PcxReaderTest, DamagedFiles) {
  Bytes giant = EgaHeader(1, 1, 8, 3, 2, 72, 72);
  // The last column and row become 0xFFFF, which stands for 65536 pixels each way, with no pixel
  // data behind the header.
  giant[8] = giant[9] = giant[10] = giant[11] = 0xFF;
  struct Case {
    std::string what;
    Bytes file;
  };
  TPxBitmap many = FewColours(40, 30, 7);
  Bytes truncated = WritePcx(many, 8, 3);
  truncated.resize(truncated.size() / 2);
  Bytes bad_maker = EgaHeader(4, 4, 8, 3, 4, 0, 0);
  bad_maker[0] = 9;
  // The cut header is 60 bytes of value 10, so its first byte is the right manufacturer and its
  // length is what has to be refused.
  for (const Case& c : {Case{"65536 x 65536 from 130 bytes", giant}, Case{"half the data", truncated},
                        Case{"manufacturer 9", bad_maker}, Case{"header cut", Bytes(60, 10)},
                        Case{"2 bits, 1 plane", EgaHeader(4, 4, 2, 1, 2, 0, 0)}}) {
    PcxRead r;
    ReadPcx(c.file, r);
    EXPECT_TRUE(r.progress.Aborted()) << c.what;
  }
}

// A header whose width is more than its lines hold: the picture is cut to the lines, as
// netpbm cuts it, and the read fails saying so.
TEST(PcxReaderTest, RowsWiderThanTheirLinesAreCutToThem) {
  ASSERT_TRUE(ToolsInstalled({kConvert, "pcxtoppm"}));
  TempDir dir;
  const std::string png = MakeToolPicture(dir, "src.png", 67, 45);
  struct Case {
    std::string name, make;
    // The width written into the header in place of 67. 32768 is far beyond the line, and 68 is
    // the smallest excess.
    int claimed;
  };
  for (const Case& c : {Case{"palette.pcx", std::string(kConvert) + " %s -colors 200 -type palette %o", 32768},
                        Case{"rgb.pcx", std::string(kConvert) + " %s -type truecolor %o", 32768},
                        Case{"rgb_by_one.pcx", std::string(kConvert) + " %s -type truecolor %o", 68}}) {
    SCOPED_TRACE(c.name);
    std::string cmd = c.make;
    cmd.replace(cmd.find("%s"), 2, Quote(png));
    cmd.replace(cmd.find("%o"), 2, Quote(dir.file(c.name)));
    ASSERT_EQ(bwtest::Run(cmd).exit_code, 0) << cmd;
    // The reference is read from the untouched file, since the header is changed afterwards.
    const PnmImage want =
        ToolPixels("pcxtoppm " + Quote(dir.file(c.name)) + " > " + Quote(dir.file("w.ppm")), dir.file("w.ppm"));
    ASSERT_EQ(want.width, 67);
    // XMax raised: the lines still hold the 67 pixels the tools wrote.
    Bytes file = ReadFileBytes(dir.file(c.name));
    ASSERT_EQ(file[66] | file[67] << 8, 67);
    // The header stores the last column, low byte first: 32768 becomes 0xFF 0x7F and 68 becomes
    // 0x43 0x00.
    file[8] = Byte((c.claimed - 1) & 0xFF), file[9] = Byte((c.claimed - 1) >> 8);
    PcxRead r;
    ReadPcx(file, r);
    EXPECT_TRUE(r.progress.Aborted());
    EXPECT_NE(r.reason.Text().find("claims " + std::to_string(c.claimed) + " pixels a row, but its lines of 67 bytes hold 67"),
              std::string::npos)
        << r.reason.Text();
    // The read is reported as failed, yet the pixels the lines do hold have to be in the bitmap.
    EXPECT_EQ(MaxDiff(RgbOf(r.bitmap), want), 0);
    // A preview has to report the cut size too, or a caller would reserve room for the claimed
    // width.
    PcxRead preview;
    ReadPcx(file, preview, true);
    EXPECT_EQ(preview.params.Width(), 67);
    EXPECT_EQ(preview.params.Height(), 45);
  }
}

// Three samples of 16 bits have no PCX form here, so the writer has to refuse before its first
// byte.
TEST(PcxWriterTest, UncoveredDepthWritesNothing) {
  TPxBitmap b = FewColours(4, 4, 3);
  bool aborted = false;
  EXPECT_TRUE(WritePcx(b, 16, 3, true, &aborted).empty());
  EXPECT_TRUE(aborted);
}

Bytes PagePcx(TRGB colour, int w) {
  TPxBitmap b(w, 3, px24RGB);
  for (int x = 0; x < w; ++x) reinterpret_cast<TRGB*>(b.GetScanLine(1))[x] = colour;
  return WritePcx(b, 8, 3);
}

// Loads an existing container into a stream, inserts one page at the index and returns the whole
// container. Empty input leaves the stream empty, which makes the encoder begin a new container. A
// width of its own for each page lets PageWidths show the resulting order.
Bytes InsertDcx(const Bytes& existing, TRGB colour, int index, int width, bool* aborted = nullptr) {
  TMemoryStream s;
  if (!existing.empty()) s.Write(existing.data(), Int64(existing.size()));
  // Writing leaves the position at the end, so the stream is rewound before the encoder gets it.
  s.Seek(0, soBeginning);
  TPxBitmap b(width, 3, px24RGB);
  for (int x = 0; x < width; ++x) reinterpret_cast<TRGB*>(b.GetScanLine(1))[x] = colour;
  TIOParamsVals p;
  p.fBitsPerSample = 8;
  p.fSamplesPerPixel = 3;
  p.fPCX_Compression = ioPCX_RLE;
  p.SetImageIndex(index);
  ProgressProbe progress;
  EncodeDcx(s, b, p, progress.rec);
  if (aborted) *aborted = progress.Aborted();
  return StreamBytes(s);
}

std::vector<int> PageWidths(const Bytes& dcx) {
  TPxMemStream s(dcx.data(), Int64(dcx.size()));
  std::vector<int> widths;
  // The count is taken again on each pass from the same stream, so it must not depend on where the
  // last call left the position.
  for (int page = 0; page < CountDcxFrames(s); ++page) {
    PcxRead r;
    ReadDcxPage(dcx, page, r);
    EXPECT_FALSE(r.progress.Aborted());
    widths.push_back(r.bitmap.Width());
  }
  return widths;
}

TEST(DcxTest, InsertFirstLastAndOutOfRange) {
  // An index equal to the page count appends, as index 1 does on the next line; index 0 on a
  // filled container moves the others back.
  Bytes two = InsertDcx({}, {1, 2, 3}, 0, 10);
  two = InsertDcx(two, {4, 5, 6}, 1, 20);
  EXPECT_EQ(PageWidths(two), (std::vector<int>{10, 20}));
  EXPECT_EQ(PageWidths(InsertDcx(two, {7, 8, 9}, 0, 30)), (std::vector<int>{30, 10, 20}));
  EXPECT_EQ(PageWidths(InsertDcx(two, {7, 8, 9}, 2, 30)), (std::vector<int>{10, 20, 30}));
  // A page index left from reading another file still gives a page.
  EXPECT_EQ(PageWidths(InsertDcx({}, {7, 8, 9}, 5, 30)), (std::vector<int>{30}));
}

// Pages at 4108 and 9000 of 12000 bytes are 4892 and 3000 bytes long: each page's
// trailing palette is found at the end of its own block.
TEST(DcxTest, PageSizesFromTheOffsets) {
  // The directory is little-endian: after the four signature bytes, 0C 10 00 00 is 0x100C = 4108,
  // 28 23 00 00 is 0x2328 = 9000, and a zero entry ends the list.
  Bytes file(12000, 0);
  const Byte head[] = {0xB1, 0x68, 0xDE, 0x3A, 0x0C, 0x10, 0, 0, 0x28, 0x23, 0, 0, 0, 0, 0, 0};
  std::copy(std::begin(head), std::end(head), file.begin());
  for (auto [offset, size, value] : {std::tuple{4108, 4892, 40}, std::tuple{9000, 3000, 90}}) {
    Bytes page = EgaHeader(2, 1, 8, 1, 2, 72, 72);
    // 0xC2 1 is a run of two pixels of index 1, which fills the two-pixel line.
    page.push_back(0xC2);
    page.push_back(1);
    std::copy(page.begin(), page.end(), file.begin() + offset);
    file[size_t(offset + size - 768 + 3)] = Byte(value);  // entry 1, red
  }
  for (int page = 0; page < 2; ++page) {
    PcxRead r;
    ReadDcxPage(file, page, r);
    ASSERT_FALSE(r.progress.Aborted());
    // If the first page were measured to the end of the file, its palette would be taken from
    // 12000 - 768 = 11232, and the pixel would show 90 in place of 40.
    EXPECT_EQ(RgbOf(r.bitmap).at(0, 0, 0), page == 0 ? 40 : 90);
  }
}

TEST(DcxTest, FullDirectoryRefusesAnotherPage) {
  const Bytes page = PagePcx({1, 2, 3}, 4);
  // The table has room for 1024 offsets of four bytes after the signature, so the first page lands
  // at 4100.
  Bytes full(4 + 4 * 1024, 0);
  full[0] = 0xB1, full[1] = 0x68, full[2] = 0xDE, full[3] = 0x3A;
  for (int i = 0; i < 1024; ++i) {
    // The offset is the file's size before the page is appended, and is stored low byte first.
    const Cardinal at = Cardinal(full.size());
    for (int k = 0; k < 4; ++k) full[size_t(4 + 4 * i + k)] = Byte(at >> (8 * k));
    full.insert(full.end(), page.begin(), page.end());
  }
  bool aborted = false;
  const Bytes after = InsertDcx(full, {4, 5, 6}, 3, 8, &aborted);
  EXPECT_TRUE(aborted);
  // The refusal has to come before anything is moved or written: the container stays the same byte
  // for byte.
  EXPECT_EQ(after, full);
}

}  // namespace
}  // namespace bwtest
