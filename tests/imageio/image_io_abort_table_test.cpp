// When a format member cannot open or create its file, the file system's exception leaves
// the member, and in every case the abort flag is set and the end of work is delivered, on
// the calling thread or, for work handed to a worker, as the view's message: a view that
// waits for the end of work never waits in vain.
#include <gtest/gtest.h>

#include <functional>

#include "imageio/io/image_io.h"
#include "platform/core/stream.h"
#include "tests/imageio/image_io_fake_view.h"
#include "tests/imageio/image_io_test_picture.h"
#include "tests/support/test_support.h"

namespace {

struct AbortRow {
  const char* name;
  std::function<void(TPxImageIO& io, const std::string& path)> run;
  const char* path;  // under the test folder; "no/" names a folder that does not exist
  bool deferrable = true;
};

#define LOAD(member, ext) {#member, [](TPxImageIO& io, const std::string& p) { io.member(p); }, "missing." ext}
#define SAVE(member, ext) {#member, [](TPxImageIO& io, const std::string& p) { io.member(p); }, "no/out." ext}

const AbortRow kRows[] = {
    LOAD(LoadFromFileJpeg, "jpg"),   LOAD(LoadFromFilePNG, "png"),   LOAD(LoadFromFileTGA, "tga"),
    LOAD(LoadFromFilePXM, "ppm"),    LOAD(LoadFromFileWBMP, "wbmp"), LOAD(LoadFromFileDICOM, "dcm"),
    LOAD(LoadFromFileJP2, "jp2"),    LOAD(LoadFromFileJ2K, "j2k"),   LOAD(LoadFromFileICO, "ico"),
    LOAD(LoadFromFileCUR, "cur"),    LOAD(LoadFromFileGIF, "gif"),   LOAD(LoadFromFileTIFF, "tif"),
    LOAD(LoadFromFilePCX, "pcx"),    LOAD(LoadFromFileBMP, "bmp"),   LOAD(LoadFromFileDCX, "dcx"),
    LOAD(LoadFromFileRAW, "nef"),    LOAD(LoadFromFileBMPRAW, "raw"), LOAD(LoadFromFilePSD, "psd"),
    LOAD(LoadFromFileHDP, "hdp"),
    {"LoadJpegFromFileCRW", [](TPxImageIO& io, const std::string& p) { io.LoadJpegFromFileCRW(p); }, "missing.crw",
     false},
    SAVE(SaveToFileGIF, "gif"),      SAVE(SaveToFileTIFF, "tif"),    SAVE(SaveToFilePCX, "pcx"),
    SAVE(SaveToFileTGA, "tga"),      SAVE(SaveToFilePNG, "png"),     SAVE(SaveToFilePXM, "ppm"),
    SAVE(SaveToFileICO, "ico"),      SAVE(SaveToFileWBMP, "wbmp"),   SAVE(SaveToFileJP2, "jp2"),
    SAVE(SaveToFileJ2K, "j2k"),      SAVE(SaveToFileJpeg, "jpg"),    SAVE(SaveToFileBMP, "bmp"),
    SAVE(SaveToFileDCX, "dcx"),      SAVE(SaveToFilePSD, "psd"),     SAVE(SaveToFileHDP, "hdp"),
    SAVE(SaveToFileBMPRAW, "raw"),   SAVE(SaveToFilePS, "ps"),       SAVE(SaveToFilePDF, "pdf"),
    LOAD(InsertToFileTIFF, "tif"),   LOAD(InsertToFileDCX, "dcx"),   LOAD(InsertToFileGIF, "gif"),
    LOAD(ReplaceFileTIFF, "tif"),    LOAD(ReplaceFileGIF, "gif"),
};

#undef LOAD
#undef SAVE

class ImageIOAbortTable : public testing::TestWithParam<AbortRow> {
 protected:
  bwtest::TempDir dir;
};

TEST_P(ImageIOAbortTable, OpenFailureRaisesSetsTheFlagAndEndsTheWork) {
  const AbortRow& row = GetParam();
  TPxImageIO io;
  iotest::FillPicture(*io.PxBitmap(), 8, 6);
  std::vector<Integer> progress;
  int finished = 0;
  bool aborting_at_finish = false;
  io.OnProgress = [&](void*, Integer per) { progress.push_back(per); };
  io.OnFinishWork = [&](void*) {
    ++finished;
    aborting_at_finish = io.Aborting();
  };
  bool raised = false;
  try {
    row.run(io, dir.file(row.path));
  } catch (const Exception&) {
    raised = true;
  }
  EXPECT_TRUE(raised);
  EXPECT_TRUE(io.Aborting());
  // The file system's message is the reason: it names the file and what went wrong.
  EXPECT_NE(io.LastFailureReason().find(dir.file(row.path)), std::string::npos) << io.LastFailureReason();
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(aborting_at_finish);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);
}

TEST_P(ImageIOAbortTable, OnAWorkerTheViewGetsItsEndOfWork) {
  const AbortRow& row = GetParam();
  TTestDispatcher dispatcher;
  TFakeView view(dispatcher);
  iotest::FillPicture(view.Bitmap, 8, 6);
  TPxImageIO io;
  io.SetAttachedPxImage(&view);
  io.SetAsyncMode(true);
  int finished_here = 0;
  io.OnFinishWork = [&](void*) { ++finished_here; };
  bool raised = false;
  try {
    row.run(io, dir.file(row.path));  // handed to a worker, unless the member never is
  } catch (const Exception&) {
    raised = true;
  }
  io.WaitThreads(false);
  dispatcher.ProcessMessages();
  int done = 0;
  for (const auto& m : view.Delivered) done += m.Msg == PXM_WORKDONE;
  EXPECT_EQ(done, row.deferrable ? 1 : 0);
  EXPECT_EQ(finished_here, row.deferrable ? 0 : 1);
  EXPECT_EQ(raised, !row.deferrable);
  EXPECT_TRUE(io.Aborting());
}

INSTANTIATE_TEST_SUITE_P(Members, ImageIOAbortTable, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<AbortRow>& info) { return std::string(info.param.name); });

TEST(ImageIOAbortTableEdges, RawPixelFileWithoutANameDoesNothing) {
  TPxImageIO io;
  int finished = 0;
  io.OnFinishWork = [&](void*) { ++finished; };
  io.LoadFromFileBMPRAW("");
  io.SaveToFileBMPRAW("");
  EXPECT_EQ(finished, 0);
  EXPECT_FALSE(io.Aborting());
}

}  // namespace
