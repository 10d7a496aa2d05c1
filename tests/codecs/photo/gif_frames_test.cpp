// Frame insertion and removal and the header rewrite, checked with ImageMagick and giftext.
#include <gtest/gtest.h>

#include <algorithm>

#include "gif_test_util.h"
#include "tests/support/tool_files.h"

namespace {

using bwtest::Quote;


// The colour of the top-left pixel of every frame, as ImageMagick reads the file.
std::vector<std::string> FrameColours(const std::string& path) {
  // The shell passes \n on as two characters and ImageMagick expands it, so each frame gets a line
  // of its own.
  const bwtest::CommandResult r =
      bwtest::Run("/usr/bin/convert " + Quote(path) + " -format '%[pixel:p{0,0}]\\n' info:");
  std::vector<std::string> colours;
  size_t at = 0;
  while (at < r.out.size()) {
    // Without a final newline end is npos; substr then takes the rest and the step below ends the
    // loop.
    const size_t end = r.out.find('\n', at);
    colours.push_back(r.out.substr(at, end - at));
    at = end == std::string::npos ? r.out.size() : end + 1;
  }
  return colours;
}

// Needs both a zero exit code and the closing message, which giftext prints on reaching the
// trailer.
bool GiftextAccepts(const std::string& path) {
  const bwtest::CommandResult r = bwtest::Run("giftext " + Quote(path), true);
  return r.exit_code == 0 && r.out.find("GIF file terminated normally") != std::string::npos;
}

// The three bytes go in as they lie in TRGB, blue first: TRGB{0, 0, 255} is read back as
// srgb(255,0,0) in the tests below.
TPxBitmap Solid(TRGB colour, int w = 6, int h = 4) {
  TPxBitmap b(w, h, px24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::memcpy(b.GetScanLine(y) + x * 3, &colour, 3);
  return b;
}

// Searches raw bytes without parsing blocks, so a match inside pixel data would count as well.
// Each search resumes one byte after the last match, so overlapping matches count too.
size_t Occurrences(const std::vector<uint8_t>& bytes, const std::string& what) {
  const std::vector<uint8_t> needle(what.begin(), what.end());
  size_t n = 0;
  for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), needle.begin(), needle.end())) != bytes.end(); ++it)
    ++n;
  return n;
}

// Inserts a frame of one colour at index into the file; answers the frame count.
Integer InsertSolid(const std::string& path, Integer index, TRGB colour, int w, int h, bool* aborted) {
  TPxBitmap frame = Solid(colour, w, h);
  TIOParamsVals params;
  // The insertion takes its position from the parameters, not from an argument.
  params.SetGIF_ImageIndex(index);
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  const Integer n = InsertGifFrame(path, frame, params, progress);
  *aborted = abort;
  return n;
}

// The loop count ImageMagick reads from the file.
std::string Iterations(const std::string& path) {
  // [0] limits the report to the first frame. Without an "Iterations" line the answer is empty,
  // which differs from a count of 0.
  const std::string out = bwtest::Run("/usr/bin/identify -verbose " + Quote(path + "[0]")).out;
  const size_t at = out.find("Iterations: ");
  return at == std::string::npos ? "" : out.substr(at + 12, out.find('\n', at) - at - 12);
}

// Three frames made by ImageMagick, which puts a graphic control extension in front of each
// and its loop block after the first of them. Made once; every test edits its own copy.
class GifFrameFileTest : public bwtest::ToolFileSuite<GifFrameFileTest> {
 public:
  static std::vector<bwtest::ToolCommand> Commands() {
    return {{"anim.gif", "/usr/bin/convert -size 6x4 xc:red xc:lime xc:blue -loop 0 %s"}};
  }

 protected:
  // The coders are installed before any GIF call. The copy keeps the shared animation unchanged
  // for the next test, and a failed assertion here skips the test body.
  void SetUp() override {
    giftest::InstallCoders();
    ASSERT_TRUE(Files().made()) << "ImageMagick made no animation";
    path_ = dir_.file("anim.gif");
    bwtest::WriteFileBytes(path_, bwtest::ReadFileBytes(Files().path("anim.gif")));
  }

  bwtest::TempDir dir_;
  std::string path_;
};


// The index to insert at, the frame count the call should answer, and the colours expected in file
// order afterwards.
struct InsertCase {
  Integer index;
  Integer result;
  std::vector<std::string> colours;
};

// Takes the parameter interface alone, because the fixture already derives from testing::Test and
// TestWithParam would bring in a second copy.
class GifInsertTest : public GifFrameFileTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(GifInsertTest, NewFrameLandsAtItsIndex) {
  const InsertCase& c = GetParam();
  // Starts as true so that the check below proves the call filled it in.
  bool aborted = true;
  EXPECT_EQ(InsertSolid(path_, c.index, TRGB{0, 255, 255}, 6, 4, &aborted), c.result);
  EXPECT_FALSE(aborted);
  EXPECT_TRUE(GiftextAccepts(path_));
  EXPECT_EQ(FrameColours(path_), c.colours);
  // An index of -1 without deletion only counts, so the walker has to agree with ImageMagick on
  // the number of frames.
  EXPECT_EQ(WalkGifFrames(path_, -1, false), Integer(c.colours.size()));
}

const std::string R = "srgb(255,0,0)", G = "srgb(0,255,0)", B = "srgb(0,0,255)", Y = "srgb(255,255,0)";
// With three frames, index 3 appends after the last one. Index 5 lies beyond that: nothing is
// inserted, the answer stays 3 and the abort flag stays down.
INSTANTIATE_TEST_SUITE_P(Indexes, GifInsertTest,
                         ::testing::Values(InsertCase{0, 4, {Y, R, G, B}}, InsertCase{1, 4, {R, Y, G, B}},
                                           InsertCase{2, 4, {R, G, Y, B}}, InsertCase{3, 4, {R, G, B, Y}},
                                           InsertCase{5, 3, {R, G, B}}));

TEST_F(GifFrameFileTest, DeletingAFrameTakesItsGraphicControlWithIt) {
  const std::vector<uint8_t> before = bwtest::ReadFileBytes(path_);
  // Extension introducer, graphic control label and block size 4: one such run for each of the
  // three frames.
  ASSERT_EQ(Occurrences(before, "\x21\xF9\x04"), 3u);
  EXPECT_EQ(WalkGifFrames(path_, -1, false), 3);
  // Counting must not rewrite the file, not even with equal frames in another layout.
  EXPECT_EQ(bwtest::ReadFileBytes(path_), before);
  // Removes the middle, green frame and answers how many are left. A graphic control left behind
  // would apply to the blue frame that follows.
  EXPECT_EQ(WalkGifFrames(path_, 1, true), 2);
  EXPECT_TRUE(GiftextAccepts(path_));
  EXPECT_EQ(FrameColours(path_), (std::vector<std::string>{R, B}));
  const std::vector<uint8_t> after = bwtest::ReadFileBytes(path_);
  EXPECT_EQ(Occurrences(after, "\x21\xF9\x04"), 2u);
}

TEST_F(GifFrameFileTest, HeaderUpdateTwiceLeavesOneLoopBlock) {
  // The arguments are loop count, width and height. The screen only grows: from 6 x 4, the first
  // call gives 20 x 4 and the second 20 x 30, while the loop count is replaced, 7 by 9.
  UpdateGifFileHeader(path_, 7, 20, 2);
  UpdateGifFileHeader(path_, 9, 3, 30);
  const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(path_);
  EXPECT_EQ(Occurrences(bytes, "NETSCAPE2.0"), 1u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
  // Screen width and height are 16-bit values at offsets 6 and 8, low byte first.
  EXPECT_EQ(bytes[6] | bytes[7] << 8, 20);
  EXPECT_EQ(bytes[8] | bytes[9] << 8, 30);
  EXPECT_TRUE(GiftextAccepts(path_));
  const std::string loop = "NETSCAPE2.0\x03\x01";
  const auto at = std::search(bytes.begin(), bytes.end(), loop.begin(), loop.end());
  ASSERT_NE(at, bytes.end());
  // The match starts at the 11 identifier bytes, followed by the sub-block size and its id, so the
  // count lies at 13 and 14, low byte first.
  EXPECT_EQ(at[13] | at[14] << 8, 9);
  // ImageMagick counts the plays: the first one and nine repeats.
  EXPECT_EQ(Iterations(path_), "10");
  EXPECT_EQ(FrameColours(path_).size(), 3u);
}

TEST(GifFrames, LoopBlockWithFurtherSubBlocksIsReplacedWhole) {
  giftest::InstallCoders();
  bwtest::TempDir dir;
  const std::string path = dir.file("loop.gif");
  const std::vector<uint8_t> pixels(6, 1);
  // Introducer, application label and the length of the identifier that follows.
  std::vector<uint8_t> loop{0x21, 0xFF, 11};
  const std::string id = "NETSCAPE2.0";
  loop.insert(loop.end(), id.begin(), id.end());
  // The loop sub-block, then a buffering sub-block of five bytes.
  loop.insert(loop.end(), {3, 1, 4, 0, 5, 2, 0, 1, 0, 0, 0});
  bwtest::WriteFileBytes(path, giftest::Builder(3, 2, {0, 0, 0, 9, 200, 9}).Raw(loop).Image(0, 0, 3, 2, pixels, 1).Finish());
  ASSERT_TRUE(GiftextAccepts(path));
  // Dropping only the first sub-block would leave 5, 2, 0, 1, 0, 0, 0 where the next block should
  // begin, and giftext would stop there.
  UpdateGifFileHeader(path, 2, 0, 0);
  EXPECT_TRUE(GiftextAccepts(path));
  EXPECT_EQ(Occurrences(bwtest::ReadFileBytes(path), id), 1u);
  EXPECT_EQ(FrameColours(path), (std::vector<std::string>{"srgb(9,200,9)"}));
}

// With no extension in front, the first frame begins at its image descriptor, so the new one must
// go between the palette and that descriptor.
TEST(GifFrames, InsertAtZeroBeforeAFirstFrameWithoutGraphicControl) {
  giftest::InstallCoders();
  bwtest::TempDir dir;
  const std::string path = dir.file("plain.gif");
  const std::vector<uint8_t> pixels(6, 1);
  bwtest::WriteFileBytes(path, giftest::Builder(3, 2, {0, 0, 0, 9, 200, 9}).Image(0, 0, 3, 2, pixels, 1).Finish());
  bool aborted = true;
  EXPECT_EQ(InsertSolid(path, 0, TRGB{0, 0, 255}, 3, 2, &aborted), 2);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(FrameColours(path), (std::vector<std::string>{"srgb(255,0,0)", "srgb(9,200,9)"}));
}

// A file that ends without its trailer (or inside a block introducer) is counted, and the
// files rewritten from it end with a trailer.
TEST(GifFrames, FilesWithoutTrailerAreWalkedToTheirEnd) {
  giftest::InstallCoders();
  bwtest::TempDir dir;
  const std::vector<uint8_t> pixels(6, 1);
  std::vector<uint8_t> bytes = giftest::Builder(3, 2, {0, 0, 0, 9, 200, 9})
                                   .Image(0, 0, 3, 2, pixels, 1)
                                   .GraphicControl(0, 3, 0)
                                   .Image(0, 0, 3, 2, pixels, 1)
                                   .Finish();
  bytes.back() = 0x21;  // an extension introducer where the trailer belongs
  const std::string path = dir.file("open.gif");
  bwtest::WriteFileBytes(path, bytes);
  EXPECT_EQ(WalkGifFrames(path, -1, false), 2);
  // The second frame goes together with its graphic control and the dangling introducer, after
  // which a trailer (0x3B) has to close the file.
  EXPECT_EQ(WalkGifFrames(path, 1, true), 1);
  EXPECT_TRUE(GiftextAccepts(path));
  EXPECT_EQ(bwtest::ReadFileBytes(path).back(), 0x3B);

  // The deletion rewrote the file, so the insertion needs the open-ended bytes again.
  bwtest::WriteFileBytes(path, bytes);
  bool aborted = true;
  // Index 2 equals the frame count, so the new frame goes where the file breaks off.
  EXPECT_EQ(InsertSolid(path, 2, TRGB{0, 0, 255}, 3, 2, &aborted), 3);
  EXPECT_FALSE(aborted);
  EXPECT_TRUE(GiftextAccepts(path));
  EXPECT_EQ(FrameColours(path), (std::vector<std::string>{"srgb(9,200,9)", "srgb(9,200,9)", "srgb(255,0,0)"}));
}

// The reader, the one-frame writer and the frame insertion report 0 at the start, 30 before
// the pixel data, 70 after it and 100 at the end, and nothing else.
TEST(GifFrames, ReaderWriterAndInsertionReportTheFourSteps) {
  giftest::InstallCoders();
  std::vector<Integer> reports;
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  // One callback serves all three passes, so the list is cleared between them. Comparing the whole
  // list also catches a repeated or misplaced step.
  progress.fOnProgress = [&](void*, Integer per) { reports.push_back(per); };
  const std::vector<Integer> steps{0, 30, 70, 100};

  TPxBitmap picture = Solid(TRGB{0, 0, 255}, 5, 3);
  TIOParamsVals write_params;
  TMemoryStream written;
  EncodeGif(written, picture, write_params, progress);
  EXPECT_EQ(reports, steps) << "writer";

  reports.clear();
  TPxBitmap read;
  TIOParamsVals read_params;
  Integer frames = 0;
  std::unique_ptr<TPxMask> mask;
  // Writing leaves the position at the end; the reader needs the stream from its first byte.
  written.SetPosition(0);
  DecodeGif(written, read, frames, read_params, progress, false, mask, false);
  EXPECT_EQ(reports, steps) << "reader";
  EXPECT_EQ(frames, 1);

  // Two frames without graphic control: the new one goes in after the first image.
  const std::vector<uint8_t> two = giftest::Builder(3, 2, {255, 0, 0, 0, 0, 255})
                                       .Image(0, 0, 3, 2, {0, 1, 0, 1, 0, 1}, 1)
                                       .Image(0, 0, 3, 2, {1, 1, 1, 0, 0, 0}, 1)
                                       .Finish();
  TMemoryStream file;
  file.WriteBuffer(two.data(), Int64(two.size()));
  file.SetPosition(0);
  reports.clear();
  TIOParamsVals insert_params;
  insert_params.SetGIF_ImageIndex(1);
  // The picture is 5 x 3 and the file's screen 3 x 2: a larger frame is accepted too.
  EXPECT_EQ(InsertGifFrameStream(file, picture, insert_params, progress), 3);
  EXPECT_EQ(reports, steps) << "insertion";
  EXPECT_FALSE(abort);
}

TEST(GifFrames, InsertIntoAStreamThatIsNoGifLeavesItAlone) {
  giftest::InstallCoders();
  TMemoryStream stream;
  const std::string junk = "not a gif at all";
  stream.WriteBuffer(junk.data(), Int64(junk.size()));
  stream.SetPosition(0);
  TPxBitmap frame = Solid(TRGB{0, 0, 255});
  TIOParamsVals params;
  TAbortFlag abort{true};
  TProgressRec progress;
  progress.Aborting = &abort;
  abort = false;
  // Refusal shows as a count of 0, not as an abort.
  EXPECT_EQ(InsertGifFrameStream(stream, frame, params, progress), 0);
  EXPECT_FALSE(abort);
  // Compares the full size as well as the content, so bytes added at the end would show.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size())), junk);
}

TEST(GifFrames, FilesThatAreNoGifAreLeftAlone) {
  bwtest::TempDir dir;
  const std::string path = dir.file("x.gif");
  // Shares its first two letters with the signature and, at 14 bytes, is longer than a GIF header,
  // so only the third letter gives it away.
  bwtest::WriteFileText(path, "GIT is not GIF");
  EXPECT_EQ(WalkGifFrames(path, 0, true), 0);
  // A size of 100 x 100 would overwrite bytes 6 to 9 if the signature were not checked first.
  UpdateGifFileHeader(path, 0, 100, 100);
  const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "GIT is not GIF");
}

}  // namespace
