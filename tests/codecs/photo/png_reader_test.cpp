// The PNG reader against ImageMagick's decode of files made by ImageMagick and netpbm.
#include <gtest/gtest.h>
#include <zlib.h>

#include "png_test_util.h"
#include "tests/support/tool_files.h"
#include "tests/support/pnm_image.h"

namespace {

using bwtest::Quote;

// Checks the PNG reader on files written by command-line tools and on streams put together by
// hand. The table-driven suites turn rows of name, command and expected values into files, find
// each file again by its row's name, decode it and compare the result with ImageMagick's pixels or
// with the row's values. The later tests build or damage PNG bytes themselves to pin down progress
// reports, text chunks, size limits and failures. Most of them decode through the pngtest helpers
// and look at the abort flag before trusting the bitmap.
struct ToolFile {
  const char* name;
  std::string command;  // %s is the output file
  int depth;
  int color_type;
  int samples;
  // For example, sample 0x12FF truncates to 0x12 but rounds to 0x13, so a correct 16-bit decode
  // may differ by 1.
  int tolerance;  // 16-bit files: the library truncates, ImageMagick rounds
};

// The width of 33 is not a multiple of 8, so rows of low-depth files end in a partly filled byte:
// at depth 1 a row takes 5 bytes, with one pixel in the last. The trailing space matters, as
// callers append the picture source directly.
const std::string C = std::string(bwtest::kConvert) + " -size 33x17 ";
// The gradient is made 17x33 and turned by 90 degrees, which gives 33x17 to match the base
// picture, with levels that change along the row. Its gray levels then become the alpha channel.
const std::string kAlpha = " \\( -size 17x33 gradient: -rotate 90 \\) -alpha off -compose CopyOpacity -composite ";
// Forces the stored depth and colour type, as ImageMagick otherwise picks its own. The spaces at
// both ends let it stand between other arguments.
std::string Typed(int depth, int type) {
  return " -define png:bit-depth=" + std::to_string(depth) + " -define png:color-type=" + std::to_string(type) + " ";
}

// A checkerboard of red and blue squares of 3 pixels, as a plain PPM for netpbm.
std::string RedBlueCheckerboard() {
  // Text PPM header: 33 by 17 pixels, largest sample 255. Pixel (0,0) gives sum 0 and is blue,
  // (3,0) gives 1 and is red, (3,3) gives 2 and is blue again.
  std::string ppm = "P3\n33 17\n255\n";
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 33; ++x) ppm += (x / 3 + y / 3) % 2 ? "255 0 0\n" : "0 0 255\n";
  return ppm;
}

// Column order is name, command, depth, colour type, samples per pixel, tolerance. Names serve as
// file names and as test names, so they must be unique and hold just letters, digits and
// underscores. A palette file counts one sample, the index, even though it decodes to RGB.
std::vector<ToolFile> ToolFiles() {
  return {
      {"gray_1", C + "pattern:checkerboard -monochrome" + Typed(1, 0) + "%s", 1, 0, 1, 0},
      {"gray_2", C + "gradient: -depth 2" + Typed(2, 0) + "%s", 2, 0, 1, 0},
      {"gray_4", C + "gradient: -depth 4" + Typed(4, 0) + "%s", 4, 0, 1, 0},
      {"gray_8", C + "gradient:gray10-gray90" + Typed(8, 0) + "%s", 8, 0, 1, 0},
      {"gray_16", C + "gradient:gray10-gray90 -depth 16" + Typed(16, 0) + "%s", 16, 0, 1, 1},
      {"rgb_8", C + "gradient:red-blue" + Typed(8, 2) + "%s", 8, 2, 3, 0},
      {"rgb_16", C + "gradient:orange-navy -depth 16 PNG48:%s", 16, 2, 3, 1},
      {"palette_1", "pnmtopng < red_blue.ppm > %s", 1, 3, 1, 0},
      {"palette_2", C + "gradient:red-blue -colors 4" + Typed(2, 3) + "%s", 2, 3, 1, 0},
      {"palette_4", C + "gradient:red-blue -colors 16" + Typed(4, 3) + "%s", 4, 3, 1, 0},
      {"palette_8", C + "gradient:red-blue -colors 200 PNG8:%s", 8, 3, 1, 0},
      {"gray_alpha_8", C + "gradient:gray20-gray90" + kAlpha + Typed(8, 4) + "%s", 8, 4, 2, 0},
      {"gray_alpha_16", C + "gradient:gray20-gray90" + kAlpha + "-depth 16" + Typed(16, 4) + "%s", 16, 4, 2, 1},
      {"rgba_8", C + "gradient:yellow-purple" + kAlpha + "PNG32:%s", 8, 6, 4, 0},
      {"rgba_16", C + "gradient:yellow-purple" + kAlpha + "-depth 16 PNG64:%s", 16, 6, 4, 1},
      {"interlaced_rgb", C + "gradient:red-blue -interlace PNG" + Typed(8, 2) + "%s", 8, 2, 3, 0},
      {"interlaced_palette_1", "pnmtopng -interlace < red_blue.ppm > %s", 1, 3, 1, 0},
      {"interlaced_gray_alpha", C + "gradient:" + kAlpha + "-interlace PNG" + Typed(8, 4) + "%s", 8, 4, 2, 0},
      {"netpbm_rgb_trns",
       C + "xc:red -fill blue -draw \"rectangle 5,5 20,10\" -depth 8 ppm:- | pnmtopng -force -transparent=rgb:ff/00/00 > %s",
       8, 2, 3, 0},
      {"netpbm_gray_trns_interlaced", "pgmramp -lr 33 17 | pnmtopng -interlace -transparent=black > %s", 8, 0, 1, 0},
      {"palette_trns", C + "xc:none -fill blue -draw \"rectangle 3,3 20,12\" PNG8:%s", 8, 3, 1, 0},
  };
}

// The files are made once for the run.
class PngToolFileTest : public bwtest::ToolFileSuite<PngToolFileTest, ::testing::TestWithParam<ToolFile>> {
 public:
  static std::vector<bwtest::ToolCommand> Commands() {
    std::vector<bwtest::ToolCommand> commands;
    // The test builds the same name plus ".png" to find its file, so the two must change together.
    for (const ToolFile& f : ToolFiles()) commands.push_back({std::string(f.name) + ".png", f.command});
    return commands;
  }
  // The name must match the one the pnmtopng commands read from.
  static std::vector<bwtest::ToolInput> Inputs() { return {{"red_blue.ppm", RedBlueCheckerboard()}}; }
};

TEST_P(PngToolFileTest, DecodesToImageMagicksPixels) {
  const ToolFile& f = GetParam();
  ASSERT_TRUE(Files().made()) << "the tools failed on " << Files().failure();
  const std::string path = Files().path(std::string(f.name) + ".png");
  const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(path);
  // The header is checked first because a tool may choose another depth or colour type than asked
  // for, and the row would then pass without testing its format.
  const pngtest::Header header = pngtest::HeaderOf(bytes);
  ASSERT_EQ(header.depth, f.depth) << "the tool made another depth";
  ASSERT_EQ(header.color_type, f.color_type) << "the tool made another colour type";

  const pngtest::Decoded d = pngtest::DecodeBytes(bytes);
  ASSERT_FALSE(d.aborted);
  // The parameters describe the file, not the bitmap: a 16-bit RGB file reports 16 here although
  // its bitmap is px24RGB.
  EXPECT_EQ(d.params->BitsPerSample(), f.depth);
  EXPECT_EQ(d.params->SamplesPerPixel(), f.samples);
  EXPECT_EQ(d.params->PNG_Interlaced(), header.interlace == 1);
  // Without native formats, one-bit gray is the one kind that keeps its own format. Two-bit gray
  // and one-bit palette files are both expanded to px24RGB.
  EXPECT_EQ(d.bitmap.PixelFormat(), f.depth == 1 && f.color_type == 0 ? px1g : px24RGB);
  const bwtest::RgbaFrame theirs = bwtest::MagickDecode(path);
  ASSERT_TRUE(theirs.ok());
  const bwtest::RgbaFrame mine = bwtest::BitmapFrame(d.bitmap);
  EXPECT_LE(bwtest::MaxRgbDifference(mine, theirs), f.tolerance);
  EXPECT_LE(bwtest::MaxAlphaDifference(mine, theirs), f.tolerance);
  // Holds for interlaced files too, whose progress is spread over several passes.
  EXPECT_EQ(d.reports.back(), 100);
}

INSTANTIATE_TEST_SUITE_P(Files, PngToolFileTest, ::testing::ValuesIn(ToolFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

// A file to decode with native formats on, and the bitmap format expected from it.
struct NativeCase {
  const char* name;
  std::string command;
  TPxPixelFormat format;
};

std::vector<NativeCase> NativeCases() {
  // Native mode keeps 8-bit palettes and 8- and 16-bit gray, but a 4-bit palette is still expanded
  // to px24RGB.
  return {{"palette_8_with_trns", C + "xc:none -fill blue -draw \"rectangle 3,3 20,12\" PNG8:%s", px8p},
          {"palette_4", C + "gradient:red-blue -colors 16" + Typed(4, 3) + "%s", px24RGB},
          {"gray_8", C + "gradient:" + Typed(8, 0) + "%s", px8g},
          {"gray_16", C + "gradient:gray5-gray95 -depth 16" + Typed(16, 0) + "%s", px16g}};
}

// The files are made once; ImageMagick's samples of the 16-bit file come as a 16-bit PGM.
class PngNativeTest : public bwtest::ToolFileSuite<PngNativeTest, ::testing::TestWithParam<NativeCase>> {
 public:
  static std::vector<bwtest::ToolCommand> Commands() {
    std::vector<bwtest::ToolCommand> commands;
    for (const NativeCase& c : NativeCases()) commands.push_back({std::string(c.name) + ".png", c.command});
    // Must come after the loop, because it reads the gray_16.png that one of those commands
    // writes.
    commands.push_back({"gray_16.pgm", std::string(bwtest::kConvert) + " gray_16.png -depth 16 pgm:%s"});
    return commands;
  }
};

TEST_P(PngNativeTest, NativeFormatsKeepTheFilesSamples) {
  const NativeCase& c = GetParam();
  ASSERT_TRUE(Files().made()) << "the tools failed on " << Files().failure();
  const std::string path = Files().path(std::string(c.name) + ".png");
  // The second argument asks for native formats.
  const pngtest::Decoded d = pngtest::DecodeFile(path, true);
  ASSERT_FALSE(d.aborted);
  ASSERT_EQ(d.bitmap.PixelFormat(), c.format);
  // The frames compared further down hold 8-bit samples and would hide an error in the low byte,
  // so 16-bit gray is matched sample by sample against the PGM and the test ends there.
  if (c.format == px16g) {
    bwtest::PnmImage ref;
    ASSERT_TRUE(bwtest::ReadPnm(Files().path("gray_16.pgm"), ref));
    for (int y = 0; y < ref.height; ++y)
      for (int x = 0; x < ref.width; ++x)
        ASSERT_EQ(reinterpret_cast<const Word*>(d.bitmap.GetScanLine(y))[x], ref.at(x, y, 0)) << x << "," << y;
    return;
  }
  if (c.format == px8p) {
    // The bitmap's palette has 256 entries even when the file defines fewer, so the comparison
    // stops at the file's own count.
    ASSERT_EQ(d.bitmap.PaletteUsed(), 256);
    for (int i = 0; i < d.params->ColorMapCount(); ++i) EXPECT_EQ(d.bitmap.GetPalette(i), d.params->ColorMap()[i]);
  }
  const bwtest::RgbaFrame theirs = bwtest::MagickDecode(path);
  const bwtest::RgbaFrame mine = bwtest::BitmapFrame(d.bitmap);
  // No tolerance is needed, as the files that get here have at most 8 bits per sample.
  EXPECT_EQ(bwtest::MaxRgbDifference(mine, theirs), 0);
  EXPECT_EQ(bwtest::MaxAlphaDifference(mine, theirs), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, PngNativeTest, ::testing::ValuesIn(NativeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Compares with colours known in advance instead of another decoder's output, so swapped red and
// blue or swapped palette entries show up directly.
TEST(PngReader, OneBitPaletteOfRedAndBlueReadsAsRedAndBlue) {
  const bwtest::ToolFileSet files({{"rb.png", "pnmtopng < rb.ppm > %s"}}, {{"rb.ppm", RedBlueCheckerboard()}});
  ASSERT_TRUE(files.made());
  const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(files.path("rb.png"));
  ASSERT_EQ(pngtest::HeaderOf(bytes).depth, 1);
  ASSERT_EQ(pngtest::HeaderOf(bytes).color_type, 3);
  const pngtest::Decoded d = pngtest::DecodeBytes(bytes);
  ASSERT_FALSE(d.aborted);
  ASSERT_EQ(d.bitmap.PixelFormat(), px24RGB);
  const bwtest::RgbaFrame f = bwtest::BitmapFrame(d.bitmap);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      // Three bytes per pixel without row padding: pixel (3,1) starts at (33 + 3) * 3 = 108. The
      // cast makes the product a size_t.
      const uint8_t* p = f.rgb.data() + (size_t(y) * f.width + x) * 3;
      // Must stay the same formula as in RedBlueCheckerboard.
      const bool red = (x / 3 + y / 3) % 2 != 0;
      ASSERT_EQ(p[0], red ? 255 : 0) << x << "," << y;
      ASSERT_EQ(p[1], 0) << x << "," << y;
      ASSERT_EQ(p[2], red ? 0 : 255) << x << "," << y;
    }
}

// The dpi is expected on both axes. TRGB lists blue first, so the colour 10/80/f0 is written
// {0xf0, 0x80, 0x10}.
struct ChunkCase {
  const char* name;
  std::string command;
  Integer dpi;
  TRGB background;
};

std::vector<ChunkCase> ChunkCases() {
  // 2835 pixels per metre times 0.0254 is 72.009, hence 72 dpi. Without a pHYs chunk, or with its
  // unit given as 0, the result is 300. TRGB{1, 2, 3} is the value the test sets beforehand, so it
  // means the file left the background alone.
  return {
      {"phys_2835", "pgmramp -lr 8 8 | pnmtopng -size '2835 2835 1' > %s", 72, TRGB{1, 2, 3}},
      {"no_phys", "pgmramp -lr 8 8 | pnmtopng > %s", 300, TRGB{1, 2, 3}},
      {"phys_not_metre", "pgmramp -lr 8 8 | pnmtopng -size '2835 2835 0' > %s", 300, TRGB{1, 2, 3}},
      {"palette_background", "ppmmake rgb:20/40/60 4 4 | pnmtopng -background=rgb:10/80/f0 > %s", 300,
       TRGB{0xf0, 0x80, 0x10}},
      // 16-bit values give their high byte, low-depth gray levels are scaled to 8 bits.
      {"gray_16_background",
       std::string(bwtest::kConvert) + " -size 8x8 gradient: -depth 16 -background '#123412341234'" + Typed(16, 0) +
           "-define png:exclude-chunk=pHYs %s",
       300, TRGB{0x12, 0x12, 0x12}},
      {"rgb_16_background",
       std::string(bwtest::kConvert) + " -size 8x8 gradient:red-blue -depth 16 -background '#123456789abc'" +
           Typed(16, 2) + "-define png:exclude-chunk=pHYs %s",
       300, TRGB{0x9a, 0x56, 0x12}},
      {"gray_4_background", "pgmramp -lr 8 8 | pamdepth 15 | pnmtopng -background=white > %s", 300,
       TRGB{255, 255, 255}}};
}

class PngChunkTest : public bwtest::ToolFileSuite<PngChunkTest, ::testing::TestWithParam<ChunkCase>> {
 public:
  static std::vector<bwtest::ToolCommand> Commands() {
    std::vector<bwtest::ToolCommand> commands;
    for (const ChunkCase& c : ChunkCases()) commands.push_back({std::string(c.name) + ".png", c.command});
    return commands;
  }
};

TEST_P(PngChunkTest, ResolutionAndBackground) {
  const ChunkCase& c = GetParam();
  ASSERT_TRUE(Files().made()) << "the tools failed on " << Files().failure();
  pngtest::Decoded d;
  // A preset colour that no file contains shows whether the reader replaced the background or left
  // it.
  d.params->SetPNG_Background(TRGB{1, 2, 3});
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(Files().path(std::string(c.name) + ".png"));
  TPxMemStream stream(bytes.data(), Int64(bytes.size()));
  // The last argument limits the read to the file's information: the parameters are filled and the
  // bitmap stays empty.
  DecodePng(stream, d.bitmap, *d.params, progress, true);
  ASSERT_FALSE(abort);
  EXPECT_TRUE(d.bitmap.IsEmpty());
  EXPECT_EQ(d.params->DpiX(), c.dpi);
  EXPECT_EQ(d.params->DpiY(), c.dpi);
  EXPECT_EQ(d.params->PNG_Background(), c.background);
}

INSTANTIATE_TEST_SUITE_P(Files, PngChunkTest, ::testing::ValuesIn(ChunkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngReader, InterlacedProgressRunsOverSevenPasses) {
  bwtest::TempDir dir;
  const std::string path = dir.file("i.png");
  ASSERT_EQ(bwtest::Run("pgmramp -lr 40 10 | pnmtopng -interlace > " + Quote(path)).exit_code, 0);
  const pngtest::Decoded d = pngtest::DecodeFile(path);
  ASSERT_FALSE(d.aborted);
  // 70 rows over 7 passes: the first row of each pass reports again after the reset.
  ASSERT_FALSE(d.reports.empty());
  // Row 1 of 70 is 1.43 percent, cut to 1.
  EXPECT_EQ(d.reports.front(), 1);
  EXPECT_EQ(d.reports.back(), 100);
  EXPECT_TRUE(std::is_sorted(d.reports.begin(), d.reports.end()));
  // Each pass counts the full 10 rows, not the fewer rows an interlace pass stores. A step of 1.43
  // percent gives a new whole number for every row, so 70 rows give 70 reports.
  EXPECT_EQ(d.reports.size(), 70u);
}

// The chunks of a PNG file: the signature, then (length, type, data, checksum) each.
std::vector<std::vector<uint8_t>> Chunks(const std::vector<uint8_t>& png) {
  std::vector<std::vector<uint8_t>> chunks;
  // Starts after the 8-byte signature. A chunk needs at least 12 bytes for length, type and
  // checksum, so a shorter tail is ignored and an input without chunks gives an empty list.
  for (size_t at = 8; at + 12 <= png.size();) {
    // The length is big-endian and counts the data alone. An IHDR with length 13 takes 25 bytes,
    // which puts the next chunk at 33.
    const size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
    // A chunk that claims more than the file holds is cut at the end of the file.
    chunks.emplace_back(png.begin() + long(at), png.begin() + long(std::min(png.size(), at + 12 + length)));
    at += 12 + length;
  }
  return chunks;
}

// Splices two texts into a tool-made file and expects those ahead of the image data to be listed
// in file order, and the one after it to be absent.
TEST(PngReader, TextChunksBeforeTheImageData) {
  const bwtest::ToolFileSet files({{"t.png", "pgmramp -lr 8 8 | pnmtopng -text t.txt > %s"}},
                                  {{"t.txt", "Title Caf\xe9 au lait\nAuthor Someone\n"}});
  ASSERT_TRUE(files.made());
  // A compressed text before the image data and a plain one after it.
  std::vector<uint8_t> ztxt{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  const std::string words = "compressed words";
  // compress reads the buffer size from packed_size and writes the used size back, so just that
  // many bytes are appended below.
  std::vector<uint8_t> packed(compressBound(uLong(words.size())));
  uLongf packed_size = uLongf(packed.size());
  ASSERT_EQ(compress(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(words.data()), uLong(words.size())), Z_OK);
  ztxt.insert(ztxt.end(), packed.begin(), packed.begin() + long(packed_size));
  // Appending the null as a character keeps it. Inside one literal it would end the string and
  // lose the text after the keyword.
  const std::string late = std::string("After") + '\0' + "the image";
  // Chunks leaves the signature out, so it is written again here.
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  for (const std::vector<uint8_t>& chunk : Chunks(bwtest::ReadFileBytes(files.path("t.png")))) {
    const std::string type(chunk.begin() + 4, chunk.begin() + 8);
    std::vector<uint8_t> before, after;
    // This relies on the small picture having a single IDAT chunk. With several, the texts would
    // land between them, and PNG requires IDAT chunks to follow one another.
    if (type == "IDAT") before = pngtest::Chunk("zTXt", ztxt);
    if (type == "IDAT") after = pngtest::Chunk("tEXt", std::vector<uint8_t>(late.begin(), late.end()));
    for (const std::vector<uint8_t>* part : std::initializer_list<const std::vector<uint8_t>*>{&before, &chunk, &after})
      png.insert(png.end(), part->begin(), part->end());
  }
  bwtest::WriteFileBytes(files.path("spliced.png"), png);
  // An independent checker confirms that the spliced file is well formed, so a failure below
  // points to the reader.
  ASSERT_EQ(bwtest::Run("pngcheck -q " + Quote(files.path("spliced.png"))).exit_code, 0);

  const pngtest::Decoded d = pngtest::DecodeBytes(png);
  ASSERT_FALSE(d.aborted);
  const TStringList& keys = d.params->PNG_TextKeys();
  const TStringList& values = d.params->PNG_TextValues();
  // Two texts from t.txt and the compressed one. "After" is not among them.
  ASSERT_EQ(keys.Count(), 3);
  ASSERT_EQ(values.Count(), 3);
  EXPECT_EQ(keys[0], "Title");
  // PNG stores this text as Latin-1, where the byte E9 is the accented e.
  EXPECT_EQ(values[0], "Caf\u00e9 au lait");
  EXPECT_EQ(keys[1], "Author");
  EXPECT_EQ(values[1], "Someone");
  EXPECT_EQ(keys[2], "Comment");
  EXPECT_EQ(values[2], "compressed words");
}

TEST(PngReader, HugeImageWithLittleDataIsRefusedBeforeAllocation) {
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  // 900,000 x 900,000 RGB.
  const std::vector<uint8_t> ihdr{0, 0x0D, 0xBB, 0xA0, 0, 0x0D, 0xBB, 0xA0, 8, 2, 0, 0, 0};
  // The IDAT holds a complete zlib stream of zero bytes, while the header asks for about 2.4 TB of
  // pixels.
  for (const auto& c : {pngtest::Chunk("IHDR", ihdr), pngtest::Chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0, 0, 0, 1}), pngtest::Chunk("IEND", {})})
    png.insert(png.end(), c.begin(), c.end());
  const pngtest::Decoded d = pngtest::DecodeBytes(png);
  EXPECT_TRUE(d.aborted);
  EXPECT_TRUE(d.bitmap.IsEmpty());
  // The size from the header is still reported after the refusal.
  EXPECT_EQ(d.params->Width(), 900000);
}

// A text chunk that claims far more bytes than the file holds fails the read where it
// stands, before or after the image data; rows read before it stay.
TEST(PngReader, ChunkLongerThanTheFileFailsWhereItStands) {
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  const std::vector<uint8_t> ihdr{0, 0, 0, 4, 0, 0, 0, 2, 8, 0, 0, 0, 0};  // 4 x 2 gray
  // Each row starts with filter type 0, so its four pixels are stored as they are.
  std::vector<uint8_t> rows{0, 10, 20, 30, 40, 0, 50, 60, 70, 80};
  std::vector<uint8_t> packed(compressBound(uLong(rows.size())));
  uLongf packed_size = uLongf(packed.size());
  ASSERT_EQ(compress(packed.data(), &packed_size, rows.data(), uLong(rows.size())), Z_OK);
  packed.resize(packed_size);
  std::vector<uint8_t> huge_text = pngtest::Chunk("tEXt", {'K', 0, 'v'});
  // Changes the top byte of the length, giving 0x7F000003. The checksum covers type and data, not
  // the length, so the length is the one thing wrong.
  huge_text[0] = 0x7F;  // 2 GB claimed
  const std::vector<uint8_t> head = pngtest::Chunk("IHDR", ihdr), data = pngtest::Chunk("IDAT", packed), end = pngtest::Chunk("IEND", {});
  for (const bool text_first : {true, false}) {
    std::vector<uint8_t> file = png;
    using Order = std::vector<const std::vector<uint8_t>*>;
    const Order order = text_first ? Order{&head, &huge_text, &data, &end} : Order{&head, &data, &huge_text, &end};
    for (const std::vector<uint8_t>* c : order) file.insert(file.end(), c->begin(), c->end());
    // Native format keeps the gray samples, so the last one can be compared directly.
    const pngtest::Decoded d = pngtest::DecodeBytes(file, true);
    EXPECT_TRUE(d.aborted) << text_first;
    if (text_first) {
      EXPECT_TRUE(d.bitmap.IsEmpty());
      continue;
    }
    ASSERT_EQ(d.bitmap.PixelFormat(), px8g);
    // The last pixel of the last row, which shows that the whole image survives a failure after
    // its data.
    EXPECT_EQ(d.bitmap.GetScanLine(1)[3], 80);
  }
}

TEST(PngReader, DamagedFilesSetTheAbortFlag) {
  bwtest::TempDir dir;
  const std::string path = dir.file("d.png");
  ASSERT_EQ(bwtest::Run(C + "gradient:red-blue " + Quote(path)).exit_code, 0);
  std::vector<uint8_t> bytes = bwtest::ReadFileBytes(path);
  // Keeps the first two thirds, so the file stops without its end chunk.
  std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + Int64(bytes.size() * 2 / 3));
  EXPECT_TRUE(pngtest::DecodeBytes(truncated).aborted);
  std::vector<uint8_t> bad_crc = bytes;
  // Signature 8, length 4, type 4 and data 13 put the checksum at byte 29.
  bad_crc[29] ^= 0xFF;  // the IHDR checksum
  EXPECT_TRUE(pngtest::DecodeBytes(bad_crc).aborted);
  // Eight bytes, as long as a PNG signature, so the content is what gets refused and not the
  // length.
  EXPECT_TRUE(pngtest::DecodeBytes({'G', 'I', 'F', '8', '9', 'a', 0, 0}).aborted);
}

}  // namespace
