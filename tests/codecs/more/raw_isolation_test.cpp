// Files on which the RAW decoders themselves fail (they read outside their memory, or run
// too long) fail with the reason while the program goes on: the decoders read them in child
// processes of their helper program, on the built-in reader's road and on the RAW plug-in's
// alike. A cancel ends the child at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "codecs/more/raw/raw.h"
#include "codecs/more/raw/raw_isolated.h"
#include "imageio/io/image_io.h"
#include "imageio/plugins/format_plugins.h"
#include "imagebase/registry/file_types.h"
#include "tests/codecs/more/codec_harness.h"
#include "tests/support/dng_file.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Bytes;

constexpr char kDecoderStopped[] = "camera RAW: the file is damaged (the decoder stopped on it)";

// A damaged DNG found by fuzzing, whose colour filter pattern (36 values) lies just past the
// file's end: the decoders read it there and fault, on their own file input as on ours. The
// corpus keeps the options byte first.
Bytes DamagedRaw() {
  const Bytes input =
      bwtest::ReadFileBytes(std::string(BW_SOURCE_DIR) + "/fuzz/corpus/raw_reader_fuzz/libraw_cfa_pattern_at_end.bin");
  return input.empty() ? input : Bytes(input.begin() + 1, input.end());
}

// Restores the time limit that grows with the image when the test ends, however it ends.
class TimeLimitForTest {
 public:
  explicit TimeLimitForTest(int32_t ms) { SetCameraRawTimeLimitForTesting(ms); }
  ~TimeLimitForTest() { SetCameraRawTimeLimitForTesting(0); }
};

struct TRead {
  bwtest::ProgressProbe progress;
  TFailureReason reason;
  TIOParamsVals params;
  TPxBitmap bitmap;
  TRead() { progress.rec.Reason = &reason; }
};

class RawIsolation : public testing::Test {
 protected:
  void TearDown() override { UnloadFormatPlugins(); }
  bwtest::TempDir dir;
};

// Before the decoders ran in children, each of these ended the program.
TEST_F(RawIsolation, TheDamagedFileFailsWithTheReasonOnEveryRoad) {
  const Bytes bytes = DamagedRaw();
  ASSERT_FALSE(bytes.empty());
  const std::string path = dir.file("damaged.dng");
  bwtest::WriteFileBytes(path, bytes);

  TMemoryStream memory;
  memory.LoadFromFile(path);
  TPxWideFileStream file(path, fmOpenRead | fmShareDenyWrite);
  struct TKind {
    const char* name;
    TStream* stream;
  };
  for (const TKind& kind : {TKind{"memory", &memory}, TKind{"file", &file}}) {
    SCOPED_TRACE(kind.name);
    // Whatever the decoders make of its header, the test leaves the stream where it stood.
    kind.stream->Seek(0, soBeginning);
    IsCameraRawStream(*kind.stream);
    EXPECT_EQ(kind.stream->Position(), 0);
    for (bool thumbnail : {false, true}) {
      SCOPED_TRACE(thumbnail ? "thumbnail road" : "decode");
      kind.stream->Seek(0, soBeginning);
      TRead read;
      read.params.SetRAW_GetExifThumbnail(thumbnail);
      DecodeCameraRaw(*kind.stream, read.bitmap, read.params, read.progress.rec, false);
      EXPECT_TRUE(read.progress.Aborted());
      EXPECT_EQ(read.reason.Text(), kDecoderStopped);
      EXPECT_TRUE(read.bitmap.IsEmpty());
    }
  }

  // Through the I/O object, as the viewer opens it and as the browser reads its parameters:
  // by the built-in reader, then by the plug-in the program loads at start, which says the
  // one thing the host knows.
  for (bool parameters : {false, true}) {
    SCOPED_TRACE(parameters ? "built-in parameters" : "built-in");
    TPxImageIO io;
    if (parameters) io.ParamsFromFileFormat(path, ftCameraRAW);
    else io.LoadFromFileFormat(path, ftCameraRAW);
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.LastFailureReason(), kDecoderStopped);
  }
  ASSERT_EQ(LoadFormatPlugin(BW_DCRAWLIB), ftFirstPlugin);
  for (bool thumbnail : {false, true}) {
    SCOPED_TRACE(thumbnail ? "plug-in thumbnail" : "plug-in");
    TPxImageIO io;
    io.Params().SetGetThumbnail(thumbnail);
    io.LoadFromFile(path);
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.LastFailureReason(), "the plug-in delivered no image");
    EXPECT_EQ(io.Params().FileType(), ftFirstPlugin);
  }
  for (bool detected : {false, true}) {
    SCOPED_TRACE(detected ? "plug-in parameters, format detected" : "plug-in parameters, format named");
    TPxImageIO io;
    if (detected) io.ParamsFromFile(path);
    else io.ParamsFromFileFormat(path, ftFirstPlugin);
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.LastFailureReason(), "the plug-in delivered no image");
  }

  // The children that faulted cost those reads alone: a photo reads next, on both roads.
  const std::string photo = dir.file("photo.dng");
  bwtest::WriteFileBytes(photo, bwtest::MakeDng({.width = 64, .height = 48}));
  for (bool plugin : {false, true}) {
    SCOPED_TRACE(plugin ? "plug-in after the damaged file" : "built-in after the damaged file");
    TPxImageIO io;
    if (plugin) io.LoadFromFile(photo);
    else io.LoadFromFileFormat(photo, ftCameraRAW);
    EXPECT_FALSE(io.Aborting()) << io.LastFailureReason();
    EXPECT_EQ(io.PxBitmap()->Width(), 64);
  }
}

// A sensor whose tags state far more pixels than the file holds: no road sizes memory by
// what the tags state, so both fail at once instead of developing a picture of 600
// megapixels from a few kilobytes.
TEST_F(RawIsolation, ASizeTheFileCannotHoldIsRefusedOnEveryRoad) {
  const std::string path = dir.file("lying.dng");
  bwtest::WriteFileBytes(path, bwtest::MakeDng({.width = 64, .height = 48, .stated_width = 30000, .stated_height = 20000}));
  {
    TPxImageIO io;
    io.LoadFromFileFormat(path, ftCameraRAW);
    EXPECT_TRUE(io.Aborting());
    EXPECT_NE(io.LastFailureReason().find("30000 x 20000"), std::string::npos) << io.LastFailureReason();
  }
  ASSERT_EQ(LoadFormatPlugin(BW_DCRAWLIB), ftFirstPlugin);
  const auto start = std::chrono::steady_clock::now();
  TPxImageIO io;
  io.LoadFromFile(path);
  EXPECT_TRUE(io.Aborting());
  EXPECT_TRUE(io.PxBitmap()->IsEmpty());
  EXPECT_EQ(io.LastFailureReason(), "the plug-in delivered no image");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The children's ends as the user reads them, at whichever step the decoders stop; the file
// is handed over from memory.
TEST_F(RawIsolation, EachEndOfTheChildGivesItsReason) {
  const Bytes dng = bwtest::MakeDng({.width = 64, .height = 48});
  TPxMemStream good_stream(dng.data(), Int64(dng.size()));
  const TIsolatedSource good(good_stream, 0, Int64(dng.size()));
  const Bytes junk(4096, 0x5A);
  TPxMemStream no_raw_stream(junk.data(), Int64(junk.size()));
  const TIsolatedSource no_raw(no_raw_stream, 0, Int64(junk.size()));
  struct TCase {
    const char* what;
    const TIsolatedSource& source;
    bool ok, unknown;
    const char* why;
  };
  const TCase cases[] = {
      {"a DNG", good, true, false, ""},
      {"no RAW file", no_raw, false, true, "the file is no camera RAW file the decoders know"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TRawIdentity identity;
    const TRawEnd identified = IdentifyRawIsolated(c.source, {}, identity);
    EXPECT_EQ(identified.Ok, c.ok);
    EXPECT_EQ(identified.Unknown, c.unknown);
    EXPECT_FALSE(identified.Cancelled);
    EXPECT_EQ(identified.Why, c.why);
    if (c.ok) {
      EXPECT_EQ(identity.Width, 64);
      EXPECT_EQ(identity.Height, 48);
      EXPECT_EQ(identity.Camera.rfind("Brackwater Test Sensor", 0), 0u) << identity.Camera;
    }
    TRawPreview preview;
    const TRawEnd previewed = ReadRawPreviewIsolated(c.source, 1 << 20, preview);
    EXPECT_EQ(previewed.Ok, c.ok);
    EXPECT_EQ(previewed.Why, c.why);
    EXPECT_EQ(preview.Data.empty(), !c.ok);
  }

  // A develop that does not finish within its limit is stopped there.
  const Bytes large = bwtest::MakeDng({.width = 2000, .height = 1500});
  TPxMemStream large_stream(large.data(), Int64(large.size()));
  const TIsolatedSource slow(large_stream, 0, Int64(large.size()));
  TimeLimitForTest limit(1);
  TRawDevelopedImage image;
  const auto start = std::chrono::steady_clock::now();
  const TRawEnd developed =
      DevelopRawIsolated(slow, {}, TRawRowLayout::kRgb8, 2000, 1500, image, {}, RawDecodeTimeLimit(2000 * 1500));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(developed.Ok);
  EXPECT_EQ(developed.Why, "the file is damaged (the decoder was stopped after 1 second without finishing it)");
  EXPECT_FALSE(image.Memory);
}

// A develop past its time is stopped, and the same file develops once the limit is the usual
// one again.
TEST_F(RawIsolation, ADevelopPastItsTimeIsStopped) {
  const Bytes dng = bwtest::MakeDng({.width = 2000, .height = 1500});
  {
    TimeLimitForTest limit(1);
    TPxMemStream s(dng.data(), Int64(dng.size()));
    TRead read;
    DecodeCameraRaw(s, read.bitmap, read.params, read.progress.rec, false);
    EXPECT_TRUE(read.progress.Aborted());
    EXPECT_EQ(read.reason.Text(),
              "camera RAW: the file is damaged (the decoder was stopped after 1 second without finishing it)");
    EXPECT_TRUE(read.bitmap.IsEmpty());
  }
  TPxMemStream s(dng.data(), Int64(dng.size()));
  TRead read;
  DecodeCameraRaw(s, read.bitmap, read.params, read.progress.rec, false);
  ASSERT_FALSE(read.progress.Aborted()) << read.reason.Text();
  EXPECT_EQ(read.bitmap.Width(), 2000);
  EXPECT_EQ(read.bitmap.Height(), 1500);
  ASSERT_FALSE(read.progress.reports.empty());
  EXPECT_EQ(read.progress.reports.back(), 100);
}

// A cancel while the decoders develop ends the child: no reason (nothing failed), no 100 %,
// no image.
TEST_F(RawIsolation, CancelEndsTheDevelopAtOnce) {
  const Bytes dng = bwtest::MakeDng({.width = 2000, .height = 1500});
  TPxMemStream s(dng.data(), Int64(dng.size()));
  TRead read;
  read.progress.rec.fOnProgress = [&](void*, Integer per) {
    read.progress.reports.push_back(per);
    if (per > 0) read.progress.aborting = true;
  };
  DecodeCameraRaw(s, read.bitmap, read.params, read.progress.rec, false);
  EXPECT_TRUE(read.progress.Aborted());
  EXPECT_EQ(read.reason.Text(), "");
  ASSERT_FALSE(read.progress.reports.empty());
  EXPECT_GT(read.progress.reports.back(), 0);
  EXPECT_LT(read.progress.reports.back(), 100);
  EXPECT_TRUE(read.bitmap.IsEmpty());
}

// The program's threads (the thumbnail grid's loaders) read RAW files at once, each through
// children of its own, on both roads; each gets the image one read alone gets. Even on a
// thread that ran the decoders itself before (their OpenMP team then belongs to that thread,
// and the child's copy of it would be waited for in vain).
TEST_F(RawIsolation, ThreadsReadingAtOnceEachGetTheirImage) {
  const Bytes dng = bwtest::MakeDng({.width = 400, .height = 300});
  {
    LibRaw in_program(LIBRAW_OPTIONS_NONE);
    ASSERT_EQ(in_program.open_buffer(const_cast<uint8_t*>(dng.data()), dng.size()), LIBRAW_SUCCESS);
    ASSERT_EQ(in_program.unpack(), LIBRAW_SUCCESS);
    ASSERT_EQ(in_program.dcraw_process(), LIBRAW_SUCCESS);
  }
  const std::string path = dir.file("photo.dng");
  bwtest::WriteFileBytes(path, dng);
  const auto read = [&path](bool plugin) {
    TPxImageIO io;
    if (plugin) io.LoadFromFile(path);
    else io.LoadFromFileFormat(path, ftCameraRAW);
    EXPECT_FALSE(io.Aborting()) << io.LastFailureReason();
    return bwtest::RgbOf(*io.PxBitmap());
  };
  ASSERT_EQ(LoadFormatPlugin(BW_DCRAWLIB), ftFirstPlugin);
  for (bool plugin : {false, true}) {
    SCOPED_TRACE(plugin ? "plug-in" : "built-in");
    const bwtest::PnmImage alone = read(plugin);
    ASSERT_EQ(alone.width, 400);
    constexpr int kThreads = 6;
    std::vector<bwtest::PnmImage> images(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { images[size_t(t)] = read(plugin); });
    for (std::thread& t : threads) t.join();
    for (const bwtest::PnmImage& image : images) EXPECT_TRUE(image.samples == alone.samples);
  }
}

// The identification tells where the decoders read the file: its header and its directory at
// the end, pages apart, and not the sensor data between them.
TEST_F(RawIsolation, TheIdentityTellsWhereTheDecodersRead) {
  const Bytes dng = bwtest::MakeDng({.width = 2000, .height = 1500});
  TPxMemStream stream(dng.data(), Int64(dng.size()));
  const TIsolatedSource source(stream, 0, Int64(dng.size()));
  TRawIdentity identity;
  ASSERT_TRUE(IdentifyRawIsolated(source, {}, identity).Ok);
  ASSERT_TRUE(identity.ReadKnown);
  const int64_t directory = int64_t(dng[4]) | int64_t(dng[5]) << 8 | int64_t(dng[6]) << 16 | int64_t(dng[7]) << 24;
  int64_t read = 0;
  bool header = false, at_directory = false;
  for (const TRawIdentity::TStretch& stretch : identity.Read) {
    read += stretch.Bytes;
    header = header || stretch.At == 0;
    at_directory = at_directory || (stretch.At <= directory && directory < stretch.At + stretch.Bytes);
  }
  EXPECT_TRUE(header);
  EXPECT_TRUE(at_directory);
  EXPECT_LT(read, 64 << 10);
}

// Given only some stretches of a file, the decoders identify it as the whole file when they
// read nothing else, and stop the moment they would, telling where: with that place handed
// over too, they identify it.
TEST_F(RawIsolation, AnIdentityFromStretchesIsTheWholeFilesOrNone) {
  const Bytes dng = bwtest::MakeDng({.width = 2000, .height = 1500});
  TPxMemStream stream(dng.data(), Int64(dng.size()));
  TRawIdentity whole;
  ASSERT_TRUE(IdentifyRawIsolated(TIsolatedSource(stream, 0, Int64(dng.size())), {}, whole).Ok);
  ASSERT_TRUE(whole.ReadKnown);
  using TStretches = std::vector<TRawIdentity::TStretch>;
  struct TCase {
    const char* what;
    TStretches present;
    bool ok;
    bool then_where_they_would_read = false;
  };
  const TCase cases[] = {
      {"where the decoders read", whole.Read, true},
      {"the header's page alone", {{0, 4096}}, false, true},
      {"pages not whole, which count as not there", {{1, 8191}}, false},
      {"nothing", {}, false},
      {"more stretches than a call carries", TStretches(65, {0, 4096}), false},
  };
  const int64_t size = int64_t(dng.size());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Bytes of no file outside the stretches.
    TSharedMemory block(dng.size());
    ASSERT_NE(block.Data(), nullptr);
    std::memset(block.Data(), 0xA5, dng.size());
    const auto hand_over = [&](const TRawIdentity::TStretch& s) {
      std::memcpy(block.Data() + s.At, dng.data() + s.At, size_t(std::min(s.Bytes, size - s.At)));
    };
    for (const TRawIdentity::TStretch& s : c.present) hand_over(s);
    TRawIdentity identity;
    TRawEnd end = IdentifyRawIsolated(TIsolatedSource(block, Int64(dng.size())), {}, c.present, identity);
    EXPECT_EQ(end.Ok, c.ok);
    EXPECT_EQ(end.Elsewhere, !c.ok);
    EXPECT_EQ(end.Why, c.ok ? "" : "the decoders would read beyond the stretches handed over");
    if (c.then_where_they_would_read) {
      // Where they would have read, outside what was handed over; then with it.
      ASSERT_GE(end.ElsewhereAt, 4096);
      ASSERT_LT(end.ElsewhereAt, size);
      const TRawIdentity::TStretch more{end.ElsewhereAt / 65536 * 65536, 65536};
      hand_over(more);
      end = IdentifyRawIsolated(TIsolatedSource(block, Int64(dng.size())), {}, {c.present[0], more}, identity);
      ASSERT_TRUE(end.Ok) << end.Why;
    }
    if (!end.Ok) continue;
    EXPECT_EQ(identity.Width, 2000);
    EXPECT_EQ(identity.Height, 1500);
    EXPECT_EQ(identity.Camera, whole.Camera);
  }
}

// Where the decoders read past the file's end they find nothing, as on their own file input,
// also when they are handed stretches of it: stretches that cover the whole file tell what
// the whole file tells, here that a curve a page past the end cannot be read.
TEST_F(RawIsolation, ReadsPastTheEndFindNothingAlsoInStretches) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"raw-identify"}));
  const Bytes dng = bwtest::MakeDng({.width = 64, .height = 48, .curve_past_end = 4096});
  const std::string path = dir.file("curve.dng");
  bwtest::WriteFileBytes(path, dng);
  const auto reference = bwtest::Run("raw-identify " + bwtest::Quote(path), true);
  EXPECT_EQ(reference.out.find("Brackwater"), std::string::npos) << reference.out;
  TPxMemStream stream(dng.data(), Int64(dng.size()));
  TRawIdentity identity;
  const TRawEnd whole = IdentifyRawIsolated(TIsolatedSource(stream, 0, Int64(dng.size())), {}, identity);
  EXPECT_TRUE(whole.Unknown) << whole.Why;
  TSharedMemory block(dng.size());
  ASSERT_NE(block.Data(), nullptr);
  std::memcpy(block.Data(), dng.data(), dng.size());
  const TRawEnd stretches =
      IdentifyRawIsolated(TIsolatedSource(block, Int64(dng.size())), {}, {{0, Int64(dng.size())}}, identity);
  EXPECT_TRUE(stretches.Unknown) << stretches.Why;
  EXPECT_FALSE(stretches.Elsewhere);
}

// The plug-in answers a file's parameters from what it identified a moment before, or from the
// places the decoders read the last file, only where the bytes are this file's: files of one
// length that differ only in the size their directory states, at the end, far from the header,
// shorter and longer files whose directories lie elsewhere, and a file written over between two reads,
// each report their own size. Through content detection (which asks the plug-in whether the
// file is its own before it reads), the extension, and the plug-in named.
TEST_F(RawIsolation, ThePlugInsParametersAreEachFilesOwn) {
  const Bytes wide = bwtest::MakeDng({.width = 400, .height = 300});
  const Bytes tall = bwtest::MakeDng({.width = 400, .height = 300, .stated_width = 300, .stated_height = 400});
  const Bytes small = bwtest::MakeDng({.width = 64, .height = 48});
  const Bytes wider = bwtest::MakeDng({.width = 404, .height = 300});
  ASSERT_EQ(wide.size(), tall.size());
  ASSERT_TRUE(std::equal(wide.begin(), wide.begin() + (wide.size() - 4096), tall.begin()));
  ASSERT_EQ(LoadFormatPlugin(BW_DCRAWLIB), ftFirstPlugin);
  const std::string path = dir.file("photo.dng");
  for (const char* road : {"by content", "by extension", "the plug-in named"}) {
    SCOPED_TRACE(road);
    for (const Bytes* file : {&wide, &tall, &wide, &small, &tall, &small, &wide, &wider, &tall, &wider}) {
      bwtest::WriteFileBytes(path, *file);
      TPxImageIO io;
      if (road[3] == 'c') {
        TPxWideFileStream stream(path, fmOpenRead);
        io.ParamsFromStream(stream);
      } else if (road[3] == 'e') {
        io.ParamsFromFile(path);
      } else {
        io.ParamsFromFileFormat(path, ftFirstPlugin);
      }
      ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
      EXPECT_EQ(io.Params().FileType(), ftFirstPlugin);
      EXPECT_EQ(io.Params().Width(), file == &small ? 64 : file == &wider ? 404 : file == &wide ? 400 : 300);
      EXPECT_EQ(io.Params().Height(), file == &small ? 48 : file == &tall ? 400 : 300);
    }
  }
}

}  // namespace
