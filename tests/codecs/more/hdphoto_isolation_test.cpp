// Files on which the codec library itself fails (it reads outside its memory, stops on a
// failed assertion, or runs too long) fail with the reason while the program goes on: the
// library reads them in a child process. A cancel ends that child at once, and every kind of
// stream the reader is handed gives the same pixels through it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "codecs/more/hdphoto/hdphoto.h"
#include "imageio/io/image_io.h"
#include "tests/codecs/more/codec_harness.h"
#include "tests/codecs/more/hdphoto_harness.h"
#include "tests/support/tool_files.h"

namespace bwtest {
namespace {

Bytes CorpusFile(const char* name) {
  return ReadFileBytes(std::string(BW_SOURCE_DIR) + "/fuzz/corpus/hdphoto_reader_fuzz/" + name);
}

class HdPhotoIsolation : public ToolFileSuite<HdPhotoIsolation> {
 public:
  static std::vector<ToolCommand> Commands() {
    const std::string im = kConvert;
    return {
        {"small.bmp", im + " -size 300x200 gradient:orange-teal -fill navy -draw 'circle 150,100 150,30' "
                           "-type TrueColor bmp3:%s"},
        {"small.jxr", "JxrEncApp -i small.bmp -o %s -q 0.9"},
        {"small.tif", "JxrDecApp -i small.jxr -o %s"},
        // Noise keeps the coefficients many, so the library takes a while over it.
        {"photo.bmp", im + " -size 4000x3000 gradient:yellow-navy -attenuate 0.4 +noise Gaussian "
                           "-type TrueColor bmp3:%s"},
        {"photo.jxr", "JxrEncApp -i photo.bmp -o %s -q 0.9"},
    };
  }

 protected:
  void SetUp() override {
    ASSERT_TRUE(ToolsInstalled({kConvert, "JxrEncApp", "JxrDecApp"}));
    ASSERT_TRUE(Files().made()) << Files().failure();
  }
};

// Restores the time limit that grows with the image when the test ends, however it ends.
class TimeLimitForTest {
 public:
  explicit TimeLimitForTest(Integer ms) { SetHdPhotoTimeLimitForTesting(ms); }
  ~TimeLimitForTest() { SetHdPhotoTimeLimitForTesting(0); }
};

struct LibraryFaultCase {
  const char* file;    // in the reader's fuzz corpus
  const char* reason;  // the whole reason given
};

// Before the library ran in a child, each of these ended the program.
const LibraryFaultCase kLibraryFaults[] = {
    // Corrupt coefficients: the library reads outside its memory in the middle of a tile.
    {"coefficients_corrupt.jxr", "HD Photo: the image data is damaged (the decoder stopped on it)"},
    // A camera-model tag without a value: the library stops on a failed assertion.
    {"model_tag_empty.jxr", "HD Photo: the header is damaged (the decoder stopped on it)"},
};

class HdPhotoLibraryFaults : public ::testing::TestWithParam<LibraryFaultCase> {};

TEST_P(HdPhotoLibraryFaults, FailWithTheReasonAndTheProgramGoesOn) {
  const Bytes bytes = CorpusFile(GetParam().file);
  ASSERT_FALSE(bytes.empty());
  for (bool thumbnail : {false, true}) {
    TPxMemStream s(bytes.data(), Int64(bytes.size()));
    HdpRead out;
    ReadHdp(s, out, true, thumbnail);
    EXPECT_TRUE(out.progress.Aborted()) << thumbnail;
    EXPECT_EQ(out.reason.Text(), GetParam().reason) << thumbnail;
  }
  // Through the I/O object, from a file, as the viewer opens it.
  TempDir dir;
  const std::string path = dir.file("damaged.wdp");
  WriteFileBytes(path, bytes);
  TPxImageIO io;
  io.LoadFromFileHDP(path);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(io.LastFailureReason(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Corpus, HdPhotoLibraryFaults, ::testing::ValuesIn(kLibraryFaults),
                         [](const auto& info) { return TestNamePart(info.param.file); });

// A decoder past its time is stopped, whatever held it, and the same file decodes once the
// limit is the usual one again.
TEST_F(HdPhotoIsolation, ADecoderPastItsTimeIsStopped) {
  const Bytes bytes = ReadFileBytes(Files().path("photo.jxr"));
  {
    TimeLimitForTest limit(1);
    TPxMemStream s(bytes.data(), Int64(bytes.size()));
    HdpRead out;
    const auto start = std::chrono::steady_clock::now();
    ReadHdp(s, out, true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(out.progress.Aborted());
    EXPECT_EQ(out.reason.Text(),
              "HD Photo: the image data is damaged (the decoder was stopped after 1 second without finishing it)");
  }
  TPxMemStream s(bytes.data(), Int64(bytes.size()));
  HdpRead out;
  ReadHdp(s, out, true);
  ASSERT_FALSE(out.progress.Aborted()) << out.reason.Text();
  EXPECT_EQ(out.bitmap.Width(), 4000);
  EXPECT_EQ(out.progress.reports.back(), 100);
}

// A cancel while the pixels decode ends the child: no reason (nothing failed), no 100%.
TEST_F(HdPhotoIsolation, CancelEndsTheDecoderAtOnce) {
  const Bytes bytes = ReadFileBytes(Files().path("photo.jxr"));
  TPxMemStream s(bytes.data(), Int64(bytes.size()));
  HdpRead out;
  out.progress.rec.fOnProgress = [&](void*, Integer per) {
    out.progress.reports.push_back(per);
    if (per > 0) out.progress.aborting = true;
  };
  ReadHdp(s, out, true);
  EXPECT_TRUE(out.progress.Aborted());
  EXPECT_EQ(out.reason.Text(), "");
  ASSERT_GE(out.progress.reports.size(), 2u);
  EXPECT_LT(out.progress.reports.back(), 100);
}

// A stream in memory and a plain file are read by the child as they are; a stream of another
// kind is read into memory first. All give the reference decoder's pixels, and a plain file
// shared with the child can be read again afterwards.
TEST_F(HdPhotoIsolation, EveryKindOfStreamGivesTheSamePixels) {
  TPxImageIO reference;
  reference.Params().IsNativePixelFormat = true;
  reference.LoadFromFileTIFF(Files().path("small.tif"));
  ASSERT_FALSE(reference.Aborting()) << reference.LastFailureReason();
  const std::string path = Files().path("small.jxr");

  TMemoryStream memory;
  memory.LoadFromFile(path);
  TPxWideFileStream file(path, fmOpenRead | fmShareDenyWrite);
  TPxWideFileStream under_buffer(path, fmOpenRead | fmShareDenyWrite);
  TPxBufferedReadStream buffered(under_buffer);
  struct Kind {
    const char* name;
    TStream* stream;
  };
  for (const Kind& k : {Kind{"memory", &memory}, Kind{"file", &file}, Kind{"buffered", &buffered}}) {
    for (int pass = 0; pass < 2; ++pass) {
      k.stream->SetPosition(0);
      HdpRead out;
      ReadHdp(*k.stream, out, true);
      ASSERT_FALSE(out.progress.Aborted()) << k.name << ": " << out.reason.Text();
      EXPECT_TRUE(SameContainer(out.bitmap, *reference.PxBitmap())) << k.name << " pass " << pass;
    }
  }
}

}  // namespace
}  // namespace bwtest
