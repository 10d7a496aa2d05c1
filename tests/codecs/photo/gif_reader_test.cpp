// The GIF reader against ImageMagick on files made by ImageMagick and giflib's gifbuild, and
// on files assembled byte by byte for the cases tools do not make.
#include <gtest/gtest.h>

#include "gif_test_util.h"
#include "tests/support/tool_files.h"

namespace {

using bwtest::kConvert;
using bwtest::Quote;


// Decodes GIF streams and compares pixels and per-frame fields with ImageMagick, with giflib or
// with values worked out by hand. Input comes from command lines that run external tools, or from
// byte streams put together with giftest::Builder. Both end in giftest::DecodeBytes, which takes
// the index of the one wanted frame and returns its bitmap, mask, parameters and abort state. The
// parameterised tool-file cases share one set of generated files and are named by the bare file
// name; the other tests make their own input.
const char kGifbuildBlackWhite[] =
    "screen width 9\nscreen height 3\nscreen colors 2\nscreen background 1\n"
    "screen map\n rgb 000 000 000 is .\n rgb 255 255 255 is X\nend\n"
    "comment\nfirst\nsecond line\nend\n"
    "graphics control\n disposal mode 2\n user input flag off\n delay 7\n transparent index 1\nend\n"
    "image\nimage left 2\nimage top 0\nimage interlaced\nimage bits 9 by 3\n"
    "X.X.X.X.X\n.X.X.X.X.\nXX..XX..X\n";

// A thousand small frames for gifbuild, each with its own disposal, delay and position.
std::string ThousandFramesText() {
  std::string text =
      "screen width 10\nscreen height 10\nscreen colors 4\nscreen background 0\nscreen map\n"
      " rgb 000 000 000 is a\n rgb 255 000 000 is b\n rgb 000 255 000 is c\n rgb 000 000 255 is d\nend\n";
  // The frames stay inside the 10 x 10 screen: left is at most 6 with a width of 3, so the last
  // column touched is 8, and top is at most 9 with a height of 1.
  for (int i = 0; i < 1000; ++i) {
    text += "graphics control\n disposal mode " + std::to_string(i % 4) + "\n delay " + std::to_string(i % 7) + "\n";
    // Only every third frame names a transparent colour. A reader that carried the index over from
    // the frame before would make red pixels of the other frames transparent and differ from
    // ImageMagick.
    if (i % 3 == 0) text += " transparent index 1\n";
    text += "end\n";
    text += "image\nimage left " + std::to_string(i % 7) + "\nimage top " + std::to_string(i % 10) +
            "\nimage bits 3 by 1\n";
    // The three pixels are the lowest base-4 digits of i, lowest first, written as colour letters.
    // For i = 27 they are 3, 2 and 1, which gives "dcb"; the pattern repeats every 64 frames.
    for (int k : {i % 4, (i / 4) % 4, (i / 16) % 4}) text += "abcd"[k];
    text += "\n";
  }
  return text;
}

// The names carry no extension because they also become test names, where googletest takes only
// letters, digits and underscores. The two gifbuild commands read text files whose names must
// match those in GifToolFileTest::Inputs().
std::vector<bwtest::ToolCommand> ToolFiles() {
  const std::string c = kConvert;
  return {
      {"interlaced", c + " -size 37x29 gradient:red-blue -colors 100 -interlace GIF %s"},
      {"local_palettes_and_disposal",
       c + " -size 20x10 xc:red \\( -size 10x6 gradient:blue-white -set page +3+2 \\) "
           "\\( -size 7x5 gradient:green-yellow -set page +5+1 \\) -set dispose Background -loop 3 %s"},
      {"restore_previous",
       c + " -size 12x12 xc:white \\( -size 5x5 xc:black -set page +2+2 \\) \\( -size 4x3 xc:orange -set page +6+7 \\) "
           "-set dispose Previous %s"},
      {"transparency", c + " -size 16x12 xc:none -fill red -draw \"rectangle 2,2 9,7\" %s"},
      {"transparent_animation",
       c + " -size 9x7 xc:none -fill blue -draw \"point 3,3\" \\( -size 9x7 xc:none -fill green -draw "
           "\"line 0,0 8,6\" \\) -set dispose None -loop 0 %s"},
      {"thousand_frames", "gifbuild < thousand_frames.txt > %s"},
      {"gifbuild_black_white", "gifbuild < black_white.txt > %s"},
  };
}

// The files are made once for the run; ImageMagick decodes all frames of a file in one run.
class GifToolFileTest : public bwtest::ToolFileSuite<GifToolFileTest, ::testing::TestWithParam<std::string>> {
 public:
  // Adds the extension that the test appends again when it asks for the path, so the two places
  // have to agree.
  static std::vector<bwtest::ToolCommand> Commands() {
    std::vector<bwtest::ToolCommand> commands = ToolFiles();
    for (bwtest::ToolCommand& c : commands) c.name += ".gif";
    return commands;
  }
  static std::vector<bwtest::ToolInput> Inputs() {
    return {{"thousand_frames.txt", ThousandFramesText()}, {"black_white.txt", kGifbuildBlackWhite}};
  }
  // Works from the command list alone, since googletest needs the parameters when it registers the
  // tests, before any tool has run.
  static std::vector<std::string> GifFileNames() {
    std::vector<std::string> names;
    for (const bwtest::ToolCommand& c : ToolFiles()) names.push_back(c.name);
    return names;
  }
};

TEST_P(GifToolFileTest, EveryFrameDecodesToImageMagicksPixels) {
  ASSERT_TRUE(Files().made()) << "the tools failed on " << Files().failure();
  const std::string path = Files().path(GetParam() + ".gif");
  const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(path);
  const std::vector<bwtest::RgbaFrame> frames = bwtest::MagickDecodeFrames(path);
  const int count = int(frames.size());
  // Without this check an empty list from ImageMagick would skip the loops below and the test
  // would pass without comparing anything.
  ASSERT_GT(count, 0);
  // Colour frames come as 24-bit pixels, or as the palette and its indexes.
  for (const bool native : {false, true})
    for (int i = 0; i < count; ++i) {
      // Each pass decodes the whole stream afresh for one index, so the frame count must come out
      // the same whichever frame is wanted, the first as well as the last.
      const giftest::Decoded ours = giftest::DecodeBytes(bytes, i, native);
      ASSERT_FALSE(ours.aborted) << "frame " << i;
      ASSERT_EQ(ours.frames, count);
      ASSERT_EQ(ours.params->ImageCount(), count);
      const bwtest::RgbaFrame& theirs = frames[size_t(i)];
      ASSERT_TRUE(theirs.ok()) << "frame " << i;
      const bwtest::RgbaFrame mine = ours.Frame();
      // The limit is 0, not a small tolerance: GIF pixels are table lookups, so a right decode
      // gives exactly the same bytes in both pixel forms.
      ASSERT_EQ(bwtest::MaxRgbDifference(mine, theirs), 0) << "frame " << i << (native ? " native" : "");
      ASSERT_EQ(bwtest::MaxAlphaDifference(mine, theirs), 0) << "frame " << i << (native ? " native" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, GifToolFileTest, ::testing::ValuesIn(GifToolFileTest::GifFileNames()),
                         [](const auto& info) { return info.param; });

TEST(GifReader, GifbuildFileFillsTheFrameFieldsAndGivesOneBitPixels) {
  const bwtest::ToolFileSet files({{"bw.gif", "gifbuild < bw.txt > %s"}}, {{"bw.txt", kGifbuildBlackWhite}});
  ASSERT_TRUE(files.made());
  const giftest::Decoded d = giftest::DecodeFile(files.path("bw.gif"), 0);
  ASSERT_FALSE(d.aborted);
  const TIOParamsVals& p = *d.params;
  // The table holds black then white, so an index is already the value of a one-bit grey pixel and
  // no palette is needed, even without asking for native pixels.
  EXPECT_EQ(d.bitmap.PixelFormat(), px1g);
  EXPECT_EQ(p.GIF_XPos(), 2);
  EXPECT_EQ(p.GIF_DelayTime(), 7);
  EXPECT_EQ(p.GIF_Action(), ioGIF_DrawBackground);
  EXPECT_TRUE(p.GIF_FlagTranspColor());
  EXPECT_TRUE(p.GIF_Interlaced());
  EXPECT_EQ(p.GIF_TranspColor(), (TRGB{255, 255, 255}));
  // The screen background is index 1 of the table, white, the same entry that the graphics control
  // names as transparent.
  EXPECT_EQ(p.GIF_Background(), (TRGB{255, 255, 255}));
  EXPECT_EQ(p.BitsPerSample(), 1);
  EXPECT_EQ(p.ColorMapCount(), 2);
  ASSERT_EQ(p.GIF_Comments().Count(), 2);
  EXPECT_EQ(p.GIF_Comments()[0], "first");
  EXPECT_EQ(p.GIF_Comments()[1], "second line");
  // Row 2 is "XX..XX..X": its second byte holds the ninth pixel in its top bit.
  EXPECT_EQ(d.bitmap.GetScanLine(2)[0], 0xCC);
  EXPECT_EQ(d.bitmap.GetScanLine(2)[1], 0x80);
}

// Bytes assembled here: frames of 3 x 2 pixels.
const std::vector<uint8_t> kPixels{0, 1, 2, 3, 1, 0};
// Entries 0 to 3 are red, green, blue and yellow, so kPixels shows red, green, blue in the top row
// and yellow, green, red in the bottom row.
const std::vector<uint8_t> kFourColours{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};

// The control block holds 0x0D: bit 0 turns transparency on and the value 3 from bit 2 upwards is
// the disposal. With delay 50 and transparent index 2 it belongs to the first image only; a
// graphic control ends with the image that follows it.
TEST(GifReader, WantedFrameTakesOnlyItsOwnGraphicControl) {
  const std::vector<uint8_t> file = giftest::Builder(3, 2, kFourColours)
                                        .GraphicControl(0x01 | 3 << 2, 50, 2)
                                        .Image(0, 0, 3, 2, kPixels, 2)
                                        .Image(1, 0, 3, 2, kPixels, 2)
                                        .Finish();
  const giftest::Decoded second = giftest::DecodeBytes(file, 1);
  ASSERT_FALSE(second.aborted);
  EXPECT_EQ(second.frames, 2);
  // Delay, disposal and transparency must be back at their defaults here; 50 would mean that the
  // first frame's control leaked into the second.
  EXPECT_EQ(second.params->GIF_DelayTime(), 0);
  EXPECT_EQ(second.params->GIF_Action(), ioGIF_None);
  EXPECT_FALSE(second.params->GIF_FlagTranspColor());
  // TRGB lists blue first, so the table's red, stored as 255, 0, 0, compares equal to {0, 0, 255}.
  // With no control block the transparent index counts as 0.
  EXPECT_EQ(second.params->GIF_TranspColor(), (TRGB{0, 0, 255}));  // entry 0, red
  // The frame covers columns 1 to 3 of a screen that ends at column 2. The read still succeeds and
  // reports the position as stored.
  EXPECT_EQ(second.params->GIF_XPos(), 1);
  EXPECT_FALSE(second.mask);

  const giftest::Decoded first = giftest::DecodeBytes(file, 0);
  EXPECT_EQ(first.params->GIF_DelayTime(), 50);
  EXPECT_EQ(first.params->GIF_Action(), ioGIF_RestorePrev);
  ASSERT_TRUE(first.mask);
  // Pixel (2, 0) has index 2, the transparent one, so its mask value is 0; pixel (0, 0) has index
  // 0 and is opaque at 255.
  EXPECT_EQ(first.mask->GetPixel(2, 0), 0);
  EXPECT_EQ(first.mask->GetPixel(0, 0), 255);
}

// A frame the file does not hold leaves nothing to show: the read fails and says why, and
// still counts the frames there are, in a full read and in a look at the parameters.
TEST(GifReader, AFrameTheFileDoesNotHoldFailsButCountsFrames) {
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    Integer index;
    const char* reason;
  } cases[] = {
      {"index beyond the last frame",
       giftest::Builder(3, 2, kFourColours).Image(0, 0, 3, 2, kPixels, 2).Image(0, 0, 3, 2, kPixels, 2).Finish(), 5,
       "GIF: the file holds 2 frame(s); there is no frame of index 5"},
      {"no frame at all", giftest::Builder(3, 2, kFourColours).Finish(), 0, "GIF: the file holds no image"},
  };
  for (const auto& c : cases) {
    for (const bool preview : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (preview ? ", parameters only" : ""));
      const giftest::Decoded d = giftest::DecodeBytes(c.file, c.index, false, preview);
      EXPECT_TRUE(d.aborted);
      EXPECT_EQ(d.reason, c.reason);
      EXPECT_TRUE(d.bitmap.IsEmpty());
      // The index tells the two cases apart: only the file without images is asked for index 0,
      // and the other holds two frames.
      const Integer frames = c.index == 0 ? 0 : 2;
      EXPECT_EQ(d.params->ImageCount(), frames);
      EXPECT_EQ(d.params->GIF_ImageCount(), frames);
    }
  }
}

TEST(GifReader, EachCommentSubBlockIsOneEntryAndEmptyTextsAreDropped) {
  // The explicit lengths keep the zero bytes in the strings, which a plain literal would cut off.
  // An entry ends at its first zero: "two\0tail" gives "two", and the text that starts with a zero
  // is empty and so adds no entry.
  const std::vector<uint8_t> file = giftest::Builder(3, 2, kFourColours)
                                        .Comment({"one", std::string("\0x", 2), std::string("two\0tail", 8)})
                                        .Comment({"three"})
                                        .Image(0, 0, 3, 2, kPixels, 2)
                                        .Finish();
  const giftest::Decoded d = giftest::DecodeBytes(file, 0);
  const TStringList& c = d.params->GIF_Comments();
  // Four sub-blocks in two extensions leave three entries, in file order; the entries of the
  // second extension follow those of the first.
  ASSERT_EQ(c.Count(), 3);
  EXPECT_EQ(c[0], "one");
  EXPECT_EQ(c[1], "two");
  EXPECT_EQ(c[2], "three");
}

struct TableCase {
  const char* name;
  std::vector<uint8_t> table;
  bool native;
  TPxPixelFormat format;
  int width = 9;  // 9 puts a pixel in the second byte of one-bit rows; 1 leaves one per row
};

class GifTableFormTest : public ::testing::TestWithParam<TableCase> {};

// Writes a two-row image with a two-entry table and checks both the pixel format chosen and the
// colours seen through it. A wrong format can therefore not hide behind right pixels, nor the
// reverse.
TEST_P(GifTableFormTest, TableDecidesThePixelFormat) {
  const TableCase& c = GetParam();
  const std::vector<uint8_t> pattern{1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0};
  // Takes two rows from the front of the pattern: all 18 values for width 9, and just 1 and 0 for
  // width 1.
  const std::vector<uint8_t> pixels(pattern.begin(), pattern.begin() + 2 * c.width);
  const std::vector<uint8_t> file =
      giftest::Builder(c.width, 2, c.table).Image(0, 0, c.width, 2, pixels, 1).Finish();
  const giftest::Decoded d = giftest::DecodeBytes(file, 0, c.native);
  ASSERT_FALSE(d.aborted);
  EXPECT_EQ(d.bitmap.PixelFormat(), c.format);
  const bwtest::RgbaFrame f = d.Frame();
  ASSERT_EQ(f.rgb.size(), pixels.size() * 3);
  // The expected colour comes straight from the table: pixel 0 has index 1, so its three bytes are
  // table bytes 3 to 5.
  for (size_t i = 0; i < pixels.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(f.rgb[i * 3 + k], c.table[pixels[i] * 3 + k]) << "pixel " << i;
}

// Only black followed by white gives one-bit pixels. The reversed table has two grey entries as
// well, but index 0 would then show as black, so it becomes 24-bit pixels, or 8-bit indexes with a
// palette when native pixels are wanted.
INSTANTIATE_TEST_SUITE_P(
    Tables, GifTableFormTest,
    ::testing::Values(TableCase{"black_white", {0, 0, 0, 255, 255, 255}, false, px1g},
                      TableCase{"black_white_width_1", {0, 0, 0, 255, 255, 255}, false, px1g, 1},
                      TableCase{"white_black", {255, 255, 255, 0, 0, 0}, false, px24RGB},
                      TableCase{"white_black_native", {255, 255, 255, 0, 0, 0}, true, px8p},
                      TableCase{"red_blue", {255, 0, 0, 0, 0, 255}, false, px24RGB}),
    [](const auto& info) { return std::string(info.param.name); });

// Indexes beyond the table show entry 0, as ImageMagick shows them (it also calls the file
// damaged); a transparent index beyond the table gives black as the transparent colour.
TEST(GifReader, IndexesBeyondTheTableMatchImageMagick) {
  bwtest::TempDir dir;
  // The table has two entries, yet data of 3 bits per index can hold values up to 7. Indexes 5, 7
  // and 6 lie beyond the table and must come out as entry 0, which is 10, 20, 30.
  const std::vector<uint8_t> pixels{0, 1, 5, 7, 1, 6};
  const std::vector<uint8_t> file = giftest::Builder(3, 2, {10, 20, 30, 200, 100, 50})
                                        .GraphicControl(0x01, 0, 200)
                                        .Image(0, 0, 3, 2, pixels, 3)
                                        .Finish();
  bwtest::WriteFileBytes(dir.file("r.gif"), file);
  const bwtest::RgbaFrame theirs = bwtest::MagickDecode(dir.file("r.gif"), 0, bwtest::MagickStatus::MayComplain);
  ASSERT_TRUE(theirs.ok());
  for (const bool native : {false, true}) {
    const giftest::Decoded d = giftest::DecodeBytes(file, 0, native);
    ASSERT_FALSE(d.aborted);
    EXPECT_EQ(d.params->GIF_TranspColor(), (TRGB{}));
    // The control block turns transparency on, but no mask results: index 200 is not in the table
    // and no pixel carries it.
    EXPECT_FALSE(d.mask);
    EXPECT_EQ(bwtest::MaxRgbDifference(d.Frame(), theirs), 0) << native;
  }
}

// The end of the stream counts as the trailer, also where a block was about to begin.
TEST(GifReader, StreamEndingWithoutTrailerEndsTheWalk) {
  std::vector<uint8_t> file = giftest::Builder(3, 2, kFourColours)
                                  .Image(0, 0, 3, 2, kPixels, 2)
                                  .GraphicControl(0, 4, 0)
                                  .Image(0, 0, 3, 2, kPixels, 2)
                                  .Finish();
  // Removes the trailer byte that Finish() added, so the stream stops right after the second
  // image.
  file.pop_back();
  // The three tails end the stream between blocks, after an extension's first byte with its label
  // missing, and after a comment label with no sub-block. The second frame must survive each of
  // them.
  for (const std::vector<uint8_t>& tail : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x21}, std::vector<uint8_t>{0x21, 0xFE}}) {
    std::vector<uint8_t> cut = file;
    cut.insert(cut.end(), tail.begin(), tail.end());
    const giftest::Decoded d = giftest::DecodeBytes(cut, 1);
    EXPECT_FALSE(d.aborted) << tail.size();
    EXPECT_EQ(d.frames, 2) << tail.size();
    EXPECT_EQ(d.params->GIF_DelayTime(), 4) << tail.size();
    // Guards the pixel lookup below, which would read past the end of an empty frame.
    ASSERT_EQ(d.bitmap.Width(), 3) << tail.size();
    EXPECT_EQ(d.Frame().rgb[3 * 3], 255) << tail.size();  // pixel 3 has index 3: yellow
  }
}

TEST(GifReader, GiantFrameWithLittleDataIsRefusedBeforeAllocation) {
  // The frame would have 4,294,836,225 pixels, close to 12.9 billion bytes at 24 bits each. The
  // three data bytes cannot describe that many, so the read must fail and leave the bitmap empty.
  giftest::Builder b(2, 2, kFourColours);
  // 65,535 x 65,535 pixels claimed, a handful of data bytes present.
  b.Raw({0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 3, 0x84, 0x05, 0x00, 0});
  const giftest::Decoded d = giftest::DecodeBytes(b.Finish(), 0);
  EXPECT_TRUE(d.aborted);
  EXPECT_TRUE(d.bitmap.IsEmpty());
  EXPECT_EQ(d.params->ImageCount(), 0);
}

// A frame of 65,535 pixels of one colour takes a few hundred bytes of LZW data, each code
// naming a longer run: the frame is what its data describes, however little the file holds
// after it. giflib reads the same pixels.
TEST(GifReader, LongRunsOfFewBytesAreRead) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"gif2rgb"}));
  // One single row and one single column: the same run of pixels once has to fill a long scan line
  // and once has to cross a row end after every pixel.
  for (const auto& [width, height] : {std::pair{65535, 1}, std::pair{1, 65535}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const std::vector<uint8_t> file =
        giftest::Builder(width, height, kFourColours).Image(0, 0, width, height, std::vector<uint8_t>(65535, 2), 2).Finish();
    // Each LZW code can name a run one pixel longer than the code before. Runs of 1 to 361 pixels
    // add up to 65,341, so 362 codes of at most 9 bits cover the frame, and headers and table
    // still fit in 500 bytes.
    ASSERT_LT(file.size(), 500u);
    const giftest::Decoded d = giftest::DecodeBytes(file, 0);
    ASSERT_FALSE(d.aborted);
    ASSERT_EQ(d.bitmap.Width(), width);
    ASSERT_EQ(d.bitmap.Height(), height);
    bwtest::TempDir dir;
    const std::string gif = dir.file("runs.gif"), rgb = dir.file("runs.rgb");
    bwtest::WriteFileBytes(gif, file);
    const bwtest::CommandResult r = bwtest::Run("gif2rgb -1 -o " + Quote(rgb) + " " + Quote(gif), true);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::vector<uint8_t> giflib = bwtest::ReadFileBytes(rgb);
    // With -1 gif2rgb writes one file of red, green and blue bytes per pixel, the same layout as
    // the frame's rgb, so the two compare directly.
    EXPECT_EQ(giflib.size(), 3u * 65535);
    EXPECT_TRUE(d.Frame().rgb == giflib);  // every pixel blue, entry 2 of the table
  }
}

TEST(GifReader, PreviewFillsTheFieldsWithoutPixels) {
  const std::vector<uint8_t> file = giftest::Builder(3, 2, kFourColours).Image(0, 0, 3, 2, kPixels, 2).Finish();
  const giftest::Decoded d = giftest::DecodeBytes(file, 0, false, true);
  EXPECT_FALSE(d.aborted);
  EXPECT_TRUE(d.bitmap.IsEmpty());
  EXPECT_EQ(d.params->Width(), 3);
  EXPECT_EQ(d.params->ColorMapCount(), 4);
  // Four table entries need two bits per index.
  EXPECT_EQ(d.params->BitsPerSample(), 2);
  EXPECT_EQ(d.params->ImageCount(), 1);
}

TEST(GifReader, NotAGifSetsTheAbortFlag) {
  // The 15 bytes are more than the 13 of a GIF header and screen descriptor, so it is the
  // signature that fails and not a stream that is too short.
  const giftest::Decoded d = giftest::DecodeBytes({'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0);
  EXPECT_TRUE(d.aborted);
}

TEST(GifReader, DataThatCannotBeDecodedFailsTheFrame) {
  giftest::Builder b(3, 2, kFourColours);
  // A code size of 12 would start with codes of 13 bits, while GIF codes stop at 12.
  b.Raw({0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0, 12, 1, 0xFF, 0});  // code size 12 is refused
  const giftest::Decoded d = giftest::DecodeBytes(b.Finish(), 0);
  EXPECT_TRUE(d.aborted);
  // A frame that fails to decode is not counted, although its image descriptor was complete.
  EXPECT_EQ(d.params->ImageCount(), 0);
}

}  // namespace
