// The shared load and save steps, the registry paths, progress, resolution fix-ups and the
// abort flag with the end-of-work signal, exercised through the test format.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "imagebase/registry/file_types.h"
#include "imagebase/registry/registry.h"
#include "platform/core/stream.h"
#include "tests/imageio/image_io_fake_codec.h"
#include "tests/imageio/image_io_fake_view.h"
#include "tests/imageio/image_io_member_io.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/full_disk_stream.h"
#include "tests/support/test_support.h"

namespace {

using fakecodec::Ctl;

// Records what the user's events see.
struct TEventLog {
  // Percentages in the order they came, including the 100 that closes an operation.
  std::vector<Integer> progress;
  int finished = 0;
  // Sampled inside the event, which shows that the flag is already settled when the user's handler
  // runs and not only once the call has returned.
  bool aborting_at_finish = false;
  // The handlers refer to this log and to io by address, so the log must stay in place for as long
  // as io can still work. Handlers set on io earlier are replaced.
  void Attach(TPxImageIO& io) {
    io.OnProgress = [this](void*, Integer per) { progress.push_back(per); };
    io.OnFinishWork = [this, &io](void*) {
      ++finished;
      aborting_at_finish = io.Aborting();
    };
  }
};

class ImageIOProtocol : public testing::Test {
 protected:
  // Ctl() is shared by all tests, so a failure ordered by one test would hit the next without the
  // reset. FileType() is called for its effect alone, ahead of the tests that reach the format by
  // its extension.
  void SetUp() override {
    Ctl().Reset();
    fakecodec::FileType();
  }
  // The seed shapes the pixels; a test passes the same seed to Holds to recognise the picture it
  // wrote.
  std::string WriteFake(const std::string& name, int w, int h, int dpix = 72, int dpiy = 72, int seed = 0,
                        bool alpha = false) {
    const std::string path = dir.file(name);
    bwtest::WriteFileBytes(path, fakecodec::Encode(w, h, dpix, dpiy, seed, alpha));
    return path;
  }
  bwtest::TempDir dir;
};

// Three rows give 1/3 = 33, 2/3 = 67 (rounded) and 100; the second 100 comes from the end of work,
// not from the reader.
TEST_F(ImageIOProtocol, RegistryLoadReportsEveryPercentChangeThenOneHundredAgain) {
  const std::string path = WriteFake("three.bwfk", 5, 3, 96, 96, 4);
  TPxImageIO io;
  TEventLog log;
  log.Attach(io);
  io.LoadFromFile(path);
  EXPECT_EQ(log.progress, (std::vector<Integer>{33, 67, 100, 100}));
  EXPECT_EQ(log.finished, 1);
  EXPECT_FALSE(io.Aborting());
  EXPECT_TRUE(fakecodec::Holds(*io.PxBitmap(), 5, 3, 4));
  EXPECT_EQ(io.Params().FileName(), path);
  EXPECT_EQ(io.Params().FileType(), fakecodec::FileType());
  EXPECT_EQ(io.Params().DpiX(), 96);
}

// The same object loads twice on purpose: the first image leaves alpha and a file name behind, and
// the second load must clear both.
TEST_F(ImageIOProtocol, FormatMemberLoadsFileAndStreamWithTransparency) {
  const std::string path = WriteFake("alpha.bwfk", 6, 4, 72, 72, 9, true);
  TMemberIO io;
  io.LoadFromFileFake(path);
  ASSERT_FALSE(io.Aborting());
  ASSERT_TRUE(fakecodec::Holds(*io.PxBitmap(), 6, 4, 9));
  ASSERT_TRUE(io.PxBitmap()->HasAlphaChannel());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      ASSERT_EQ(io.PxBitmap()->AlphaChannel().GetScanLine(y)[x], fakecodec::AlphaAt(x, y));

  // A stream load reads at the stream's position, clears the file name, and drops the
  // transparency of the previous image when the new one has none.
  const auto bytes = fakecodec::Encode(3, 2, 72, 72, 1);
  TMemoryStream stream;
  // Two foreign bytes before the picture: a load that went back to the start of the stream would
  // meet them instead of the header.
  stream.WriteBuffer("xx", 2);
  stream.WriteBuffer(bytes.data(), Int64(bytes.size()));
  stream.SetPosition(2);
  io.LoadFromStreamFake(stream);
  EXPECT_FALSE(io.Aborting());
  EXPECT_TRUE(fakecodec::Holds(*io.PxBitmap(), 3, 2, 1));
  EXPECT_FALSE(io.PxBitmap()->HasAlphaChannel());
  EXPECT_EQ(io.Params().FileName(), "");
  // The reader consumes exactly the picture's bytes, so a caller can go on reading behind it.
  EXPECT_EQ(stream.Position(), Int64(2 + bytes.size()));
}

// The file says 0 across and 1 down; both count as missing, and each axis takes 300.
TEST_F(ImageIOProtocol, MissingResolutionTakesTheGlobalDefault) {
  const std::string path = WriteFake("nodpi.bwfk", 2, 2, 0, 1);
  TMemberIO io;
  io.LoadFromFileFake(path);
  EXPECT_EQ(io.Params().DpiX(), 300);
  EXPECT_EQ(io.Params().DpiY(), 300);
}

// The size and resolution in the file, then what the load must deliver; out_dpi holds for both
// axes.
struct AutoDpiCase {
  int w, h, dpix, dpiy;
  bool filtered;
  int out_w, out_h, out_dpi;
};

// Deriving from ImageIOProtocol brings in its SetUp, so the shared codec controls are reset before
// each case.
class ImageIOAutoDpi : public ImageIOProtocol, public testing::WithParamInterface<AutoDpiCase> {};

// The axis with the lower resolution is stretched until it matches the higher one, which becomes
// the resolution of both. For 1000 x 500 at 200 x 100 dpi the height becomes 500 * 200 / 100 =
// 1000, and the width stays.
TEST_P(ImageIOAutoDpi, SquaresThePixelsAlongTheSmallerSide) {
  const AutoDpiCase& c = GetParam();
  const std::string path = WriteFake("dpi.bwfk", c.w, c.h, c.dpix, c.dpiy, 0, true);
  TTestDispatcher dispatcher;
  // Declared before io and so destroyed after it: io keeps a pointer to the view, and the view
  // refers to the dispatcher.
  TFakeView view(dispatcher);
  TMemberIO io;
  io.SetAttachedPxImage(&view);
  io.SetAutoAdjustDPI(true);
  io.SetFilteredAdjustDPI(c.filtered);
  io.LoadFromFileFake(path);
  ASSERT_FALSE(io.Aborting());
  const TPxBitmap& image = *io.PxBitmap();
  EXPECT_EQ(image.Width(), c.out_w);
  EXPECT_EQ(image.Height(), c.out_h);
  EXPECT_EQ(image.PixelFormat(), px24RGB);
  EXPECT_EQ(io.Params().Width(), c.out_w);
  EXPECT_EQ(io.Params().Height(), c.out_h);
  EXPECT_EQ(io.Params().DpiX(), c.out_dpi);
  EXPECT_EQ(io.Params().DpiY(), c.out_dpi);
  EXPECT_EQ(view.DpiX, c.out_dpi);
  EXPECT_EQ(view.DpiY, c.out_dpi);
  // Transparency is stretched nearest neighbour, filtered or not.
  ASSERT_TRUE(image.HasAlphaChannel());
  const TPxBitmap& alpha = *image.AlphaChannelIfAny();
  for (int y = 0; y < c.out_h; ++y)
    for (int x = 0; x < c.out_w; ++x) {
      // Samples at pixel centres. When 5 rows become 7, row 1 takes 1.5 * 5 / 7 = 1.07 and row 2
      // takes 2.5 * 5 / 7 = 1.79, so both repeat source row 1.
      const int sx = int((x + 0.5) * c.w / c.out_w), sy = int((y + 0.5) * c.h / c.out_h);
      ASSERT_EQ(alpha.GetScanLine(y)[x], fakecodec::AlphaAt(sx, sy)) << x << "," << y;
    }
}

// The 8 x 6 picture has square pixels already and must come out unchanged. The last case checks
// rounding: 5 * 96 / 72 = 6.67 gives 7 rows.
INSTANTIATE_TEST_SUITE_P(Cases, ImageIOAutoDpi,
                         testing::Values(AutoDpiCase{1000, 500, 200, 100, false, 1000, 1000, 200},
                                         AutoDpiCase{500, 1000, 100, 200, false, 1000, 1000, 200},
                                         AutoDpiCase{1000, 500, 200, 100, true, 1000, 1000, 200},
                                         AutoDpiCase{8, 6, 150, 150, false, 8, 6, 150},
                                         AutoDpiCase{6, 5, 96, 72, true, 6, 7, 96}));

struct SaveCase {
  TPxPixelFormat before;
  TPxPixelFormat after;
  bool aborting;  // the test writer takes only 24-bit RGB
};

class ImageIOSaveConversion : public ImageIOProtocol, public testing::WithParamInterface<SaveCase> {};

// The conversion happens in the object's own container and is not undone after the save, so the
// caller is left with the format the writer was given.
TEST_P(ImageIOSaveConversion, ContainerIsConvertedForTheWriterAndStaysSo) {
  const SaveCase& c = GetParam();
  TPxImageIO io;
  ASSERT_TRUE(io.PxBitmap()->Allocate(4, 3, c.before));
  io.PxBitmap()->Fill(0x336699);
  const std::string path = dir.file("out.bwfk");
  io.SaveToFile(path);
  EXPECT_EQ(io.PxBitmap()->PixelFormat(), c.after);
  EXPECT_EQ(io.Aborting(), c.aborting);
  // The rest looks at the file name and reads the file back, which makes sense only after a save
  // that succeeded.
  if (c.aborting) return;
  EXPECT_EQ(io.Params().FileName(), path);
  EXPECT_EQ(io.Params().FileType(), fakecodec::FileType());
  TPxImageIO back;
  back.LoadFromFile(path);
  ASSERT_FALSE(back.Aborting());
  EXPECT_EQ(back.PxBitmap()->Width(), 4);
  // The source container was converted by the save, so both sides are 24-bit rows and their first
  // bytes can be compared directly.
  EXPECT_EQ(back.PxBitmap()->GetScanLine(2)[0], io.PxBitmap()->GetScanLine(2)[0]);
}

// The bilevel container is handed on unconverted, and the writer refuses it; the other formats
// reach the writer as px24RGB.
INSTANTIATE_TEST_SUITE_P(Cases, ImageIOSaveConversion,
                         testing::Values(SaveCase{px48RGB, px24RGB, false}, SaveCase{px8g, px24RGB, false},
                                         SaveCase{px24RGB, px24RGB, false}, SaveCase{pxCMYK, px24RGB, false},
                                         SaveCase{px1g, px1g, true}));

// One row of the abort matrix: an operation, what Aborting is afterwards, whether the call
// raised, and that the end of work came exactly once, after progress 100, with the flag set.
struct AbortCase {
  const char* name;
  // Receives the test's temporary folder. It may raise; the test catches that and compares it with
  // raises.
  std::function<void(TMemberIO& io, const std::string& dir)> run;
  bool aborting;
  // Kept apart from aborting, because many failures are reported by the flag alone and raise
  // nothing.
  bool raises;
  const char* must_not_exist = nullptr;  // a file the operation must not create
};

// The content is valid test-format data whatever the name says, so in rows such as a.unknownext or
// a.wmf it is the extension that makes the load fail.
std::string Fake(const std::string& dir, const std::string& name, int rows = 4) {
  bwtest::WriteFileBytes(dir + "/" + name, fakecodec::Encode(3, rows, 72, 72));
  return dir + "/" + name;
}

// The lambdas run inside the test body, after SetUp has reset the controls, so a row can set Ctl()
// without disturbing its neighbours. A row must perform exactly one operation, since the end of
// work is expected once.
const AbortCase kAbortCases[] = {
    {"load by extension", [](TMemberIO& io, const std::string& d) { io.LoadFromFile(Fake(d, "a.bwfk")); }, false, false},
    {"member load of a missing file", [](TMemberIO& io, const std::string& d) { io.LoadFromFileFake(d + "/none.bwfk"); },
     true, true},
    {"registry load of a missing file", [](TMemberIO& io, const std::string& d) { io.LoadFromFile(d + "/none.bwfk"); },
     true, true},
    {"reader fails",
     [](TMemberIO& io, const std::string& d) {
       // The reader reports this failure without an exception, so only the flag tells the caller.
       Ctl().FailAtRow = 2;
       io.LoadFromFile(Fake(d, "a.bwfk"));
     },
     true, false},
    {"reader raises, reached by extension",
     [](TMemberIO& io, const std::string& d) {
       // Reached by extension, the reader's exception is kept from the caller and shows only as
       // the flag; the next row raises the same exception by type and expects it to come through.
       Ctl().ThrowAtRow = 1;
       io.LoadFromFile(Fake(d, "a.bwfk"));
     },
     true, false},
    {"reader raises, reached by type",
     [](TMemberIO& io, const std::string& d) {
       // Same fault as in the row above, but a load with the type given lets the exception out to
       // the caller.
       Ctl().ThrowAtRow = 1;
       io.LoadFromFileFormat(Fake(d, "a.bwfk"), fakecodec::FileType());
     },
     true, true},
    {"reader raises on a stream",
     [](TMemberIO& io, const std::string&) {
       Ctl().ThrowAtRow = 1;
       const auto bytes = fakecodec::Encode(2, 3, 72, 72);
       TPxMemStream stream(bytes.data(), Int64(bytes.size()));
       io.LoadFromStream(stream);
     },
     true, true},
    {"stream load after an abort starts clear",
     [](TMemberIO& io, const std::string&) {
       // Stands for a flag left by an earlier operation. The load has to clear it at its start, or
       // it would stop itself.
       io.SetAborting(true);
       const auto bytes = fakecodec::Encode(2, 3, 72, 72);
       TPxMemStream stream(bytes.data(), Int64(bytes.size()));
       io.LoadFromStream(stream);
     },
     false, false},
    {"truncated data",
     [](TMemberIO& io, const std::string&) {
       auto bytes = fakecodec::Encode(4, 4, 72, 72);
       // The header stays whole and the pixel data ends five bytes early, so the fault appears
       // only while rows are read.
       bytes.resize(bytes.size() - 5);
       io.LoadFromBuffer(bytes.data(), Integer(bytes.size()), 0);
     },
     true, false},
    {"unknown extension", [](TMemberIO& io, const std::string& d) { io.LoadFromFile(Fake(d, "a.unknownext")); }, true,
     false},
    {"built-in format without a codec on this platform",
     [](TMemberIO& io, const std::string& d) { io.LoadFromFile(Fake(d, "a.wmf")); }, true, false},
    {"unknown type", [](TMemberIO& io, const std::string& d) { io.LoadFromFileFormat(Fake(d, "a.bwfk"), 77777); },
     true, false},
    {"unknown content",
     [](TMemberIO& io, const std::string&) {
       const char junk[] = "nothing an image would start with";
       // With 0 as the type, the format has to be recognised from the bytes. The size includes the
       // string's closing null.
       io.LoadFromBuffer(junk, sizeof junk, 0);
     },
     true, false},
    {"empty buffer", [](TMemberIO& io, const std::string&) { io.LoadFromBuffer("x", 0, 0); }, true, false},
    {"save without a name", [](TMemberIO& io, const std::string&) { io.SaveToFile(""); }, true, false},
    {"save into a missing folder",
     [](TMemberIO& io, const std::string& d) {
       // A real picture is allocated, so that the missing folder is what fails the save and not an
       // empty container.
       io.PxBitmap()->Allocate(2, 2, px24RGB);
       io.SaveToFile(d + "/no/such/folder.bwfk");
     },
     true, true},
    {"save with an unknown extension",
     [](TMemberIO& io, const std::string& d) {
       io.PxBitmap()->Allocate(2, 2, px24RGB);
       io.SaveToFile(d + "/out.unknownext");
     },
     true, false, "out.unknownext"},
    {"save of a built-in format without a codec on this platform",
     [](TMemberIO& io, const std::string& d) {
       io.PxBitmap()->Allocate(2, 2, px24RGB);
       io.SaveToFile(d + "/out.wmf");
     },
     true, false, "out.wmf"},
    {"save to a stream that fills up",
     [](TMemberIO& io, const std::string&) {
       io.PxBitmap()->Allocate(8, 8, px24RGB);
       // The pixels alone need 8 * 8 * 3 = 192 bytes against the 40 given here, so the stream
       // fills up during the write.
       bwtest::TFullDiskStream stream(40);
       io.SaveToStream(stream, fakecodec::FileType());
     },
     true, false},
    {"member save to a stream that fills up",
     [](TMemberIO& io, const std::string&) {
       io.PxBitmap()->Allocate(8, 8, px24RGB);
       bwtest::TFullDiskStream stream(40);
       // The same shortage reached through the format's own member, which must end the way the
       // save by type does.
       io.SaveToStreamFake(stream);
     },
     true, false},
    {"download", [](TMemberIO& io, const std::string&) { io.LoadFromFile("HTTPS://example.org/a.bwfk"); }, true, false},
    {"video file", [](TMemberIO& io, const std::string& d) { io.LoadFromFile(Fake(d, "a.AVI")); }, true, false},
    {"media file", [](TMemberIO& io, const std::string& d) { io.LoadFromFile(Fake(d, "a.wmv")); }, true, false},
    {"metafile", [](TMemberIO& io, const std::string& d) { io.LoadFromFile(Fake(d, "a.emf")); }, true, false},
    {"metafile import", [](TMemberIO& io, const std::string& d) { io.ImportMetafile(Fake(d, "a.wmf"), -1, -1, true); },
     true, false},
    {"program resource",
     [](TMemberIO& io, const std::string&) { io.LoadFromResource("/bin/true", "RCDATA", "IMAGE", 0); }, true, false},
    {"layer file", [](TMemberIO& io, const std::string& d) { io.LoadFromFile(Fake(d, "a.lyr")); }, true, false},
};

class ImageIOAbortMatrix : public ImageIOProtocol, public testing::WithParamInterface<AbortCase> {};

// Each row passes through the same checks, whether the operation succeeds, sets the flag or
// raises; a handler that waits for the end of work must not be left waiting in any of them.
TEST_P(ImageIOAbortMatrix, FlagAndEndOfWorkAreAlwaysDelivered) {
  const AbortCase& c = GetParam();
  TMemberIO io;
  TEventLog log;
  log.Attach(io);
  bool raised = false;
  try {
    c.run(io, dir.path().string());
  } catch (const Exception&) {
    // Only noted here, so that the checks below also run for operations that raise. An exception
    // of another kind is not caught and fails the test.
    raised = true;
  }
  EXPECT_EQ(io.Aborting(), c.aborting);
  EXPECT_EQ(raised, c.raises);
  EXPECT_EQ(log.finished, 1);
  // Stops the test here, because back() on an empty vector is undefined.
  ASSERT_FALSE(log.progress.empty());
  EXPECT_EQ(log.progress.back(), 100);
  EXPECT_EQ(log.aborting_at_finish, c.aborting);
  if (c.must_not_exist) EXPECT_FALSE(std::filesystem::exists(dir.file(c.must_not_exist)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageIOAbortMatrix, testing::ValuesIn(kAbortCases),
                         [](const testing::TestParamInfo<AbortCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, while the labels contain spaces and punctuation.
                           return bwtest::TestNamePart(info.param.name);
                         });

// On Linux /dev/full can be opened, but writes to it fail for lack of space. The name has no
// extension, so the type is passed along.
TEST_F(ImageIOProtocol, FullDiskFailsTheSave) {
  ASSERT_TRUE(std::filesystem::exists("/dev/full"));
  TPxImageIO io;
  ASSERT_TRUE(io.PxBitmap()->Allocate(64, 64, px24RGB));
  io.SaveToFile("/dev/full", fakecodec::FileType());
  EXPECT_TRUE(io.Aborting());
}

// A save over a photo writes a new file beside it and renames it over the photo only when
// the writer finished: a writer that fails half-way leaves the photo whole and nothing else.
TEST_F(ImageIOProtocol, ASaveThatFailsHalfWayLeavesTheFileItWouldReplaceWhole) {
  const std::string photo = dir.file("photo.bmp");
  {
    // The block ends this object's life before the file is read as the reference.
    TPxImageIO small;
    ASSERT_TRUE(small.PxBitmap()->Allocate(8, 8, px24RGB));
    small.SaveToFile(photo);
    ASSERT_FALSE(small.Aborting());
  }
  const std::vector<uint8_t> before = bwtest::ReadFileBytes(photo);
  struct Case {
    const char* what;
    std::function<void(TPxImageIO& io)> save;
    // An empty text is found in any string, so the cancelled case puts no demand on the reason.
    const char* reason;  // a part of the reason given
  };
  // The picture needs 600 * 400 * 3 = 720,000 bytes, so the limit of 65,536 is hit part-way
  // through the pixels.
  const std::vector<Case> cases = {
      {"the disk fills up",
       [&](TPxImageIO& io) { bwtest::WithFileSizeLimit(64 * 1024, [&] { io.SaveToFile(photo); }); },
       "disk full"},
      {"the user cancels",
       [&](TPxImageIO& io) {
         // 100 is left out because it also closes an operation; from 30 on the writer is already
         // at work, which makes this a cancel in the middle.
         io.OnProgress = [&io](void*, Integer per) {
           if (per >= 30 && per < 100) io.SetAborting(true);
         };
         io.SaveToFile(photo);
       },
       ""},
  };
  for (const Case& c : cases) {
    TPxImageIO io;
    ASSERT_TRUE(io.PxBitmap()->Allocate(600, 400, px24RGB));
    c.save(io);
    EXPECT_TRUE(io.Aborting()) << c.what;
    EXPECT_NE(io.LastFailureReason().find(c.reason), std::string::npos) << c.what << ": " << io.LastFailureReason();
    EXPECT_EQ(bwtest::ReadFileBytes(photo), before) << c.what;
    // Only the photo may be in the folder; a temporary file left behind would make the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << c.what << ": a file was left";
  }
  // The same picture without a limit or a cancel must replace the photo, which shows that the
  // failures above came from the interruption and not from the picture or the path.
  TPxImageIO io;
  ASSERT_TRUE(io.PxBitmap()->Allocate(600, 400, px24RGB));
  io.SaveToFile(photo);
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
  // More than the bare pixel bytes, so the large picture has taken the place of the 8 x 8 one.
  EXPECT_GT(bwtest::ReadFileBytes(photo).size(), 600u * 400u * 3u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(ImageIOProtocol, CancelFromTheProgressEventStopsTheReader) {
  const std::string path = WriteFake("ten.bwfk", 3, 10);
  TPxImageIO io;
  // Ten rows make each row 10 percent. The event after row 3 reports 30 and sets the flag, and the
  // reader has to stop before row 4.
  io.OnProgress = [&io](void*, Integer per) {
    if (per >= 30 && per < 100) io.SetAborting(true);
  };
  io.LoadFromFile(path);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(Ctl().RowsRead, 3);
}

TEST_F(ImageIOProtocol, ViewIsRepaintedAndToldOnTheCallingThread) {
  const std::string path = WriteFake("v.bwfk", 3, 2);
  TTestDispatcher dispatcher;
  // The dispatcher and the view come before io, so both outlive the object that points to the
  // view.
  TFakeView view(dispatcher);
  TPxImageIO io;
  io.SetAttachedPxImage(&view);
  int finished = 0;
  io.OnFinishWork = [&](void*) { ++finished; };
  io.LoadFromFile(path);
  // With a view attached, the loaded picture is expected in the view's own bitmap.
  EXPECT_TRUE(fakecodec::Holds(view.Bitmap, 3, 2, 0));
  EXPECT_EQ(view.Repaints, 1);
  EXPECT_EQ(view.ImageChanges, 1);
  EXPECT_EQ(finished, 1);
  // The repaint and the notice were counted before any message was processed, so they were direct
  // calls made during the load.
  EXPECT_EQ(dispatcher.ProcessMessages(), 0);  // nothing was posted
}

}  // namespace
