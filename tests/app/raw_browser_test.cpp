// A folder with a camera RAW file in the browser: the main window has put the RAW plug-in
// from beside the program in place of the built-in reader, and the grid shows the file's
// thumbnail through it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/mainform.h"
#include "app/multiframe.h"
#include "imageio/plugins/format_plugins.h"
#include "imagebase/registry/file_types.h"
#include "imagebase/registry/registry.h"
#include "ui/foldertree.h"
#include "ui/imagemview.h"
#include "tests/app/config_folder.h"
#include "tests/support/qt/spin_until.h"
#include "tests/support/dng_file.h"

namespace {

namespace fs = std::filesystem;

using bwtest::SpinUntil;

TEST(RawBrowser, AFolderWithADngShowsItsThumbnailThroughThePlugin) {
  bwtest::ConfigFolder config;
  bwtest::TempDir pictures;
  const std::string album = (pictures.path() / "album").string();
  fs::create_directories(album);
  bwtest::WriteFileBytes((fs::path(album) / "photo.dng").string(), bwtest::MakeDng({}));
  bwtest::WriteFileBytes((fs::path(album) / "damaged.nef").string(), std::vector<uint8_t>(300, 7));

  auto form = std::make_unique<TMainForm>(std::vector<std::string>{});
  form->resize(1000, 700);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->StartupTimer->stop();
  // The built-in record is gone; the plug-in's claims the RAW extensions.
  EXPECT_EQ(FindFormatByType(ftCameraRAW), nullptr);
  const TPxFileFormatInfo* dng = FindFormatByExtension("dng");
  ASSERT_NE(dng, nullptr) << "the RAW plug-in was not loaded from beside the program";
  EXPECT_GE(dng->FileType, ftFirstPlugin);
  EXPECT_EQ(FindFormatByExtension("nef"), dng);

  TMultiFrame* frame = form->MultiFrame;
  frame->FolderTree->SetSelectedFolder(album);
  ASSERT_EQ(frame->ImagesMView->ImageCount(), 2);
  ASSERT_TRUE(SpinUntil([&] { return !frame->ImagesMView->Loading(); }));
  for (int i = 0; i < 2; ++i) {
    const std::string name = fs::path(frame->ImagesMView->ImageFileName(i)).filename().string();
    SCOPED_TRACE(name);
    if (name == "photo.dng") {
      EXPECT_FALSE(frame->ImagesMView->ImageCorrupt(i)) << frame->ImagesMView->ImageFailureReason(i);
      EXPECT_GT(frame->ImagesMView->ImageWidth(i), 0);
    } else {
      EXPECT_TRUE(frame->ImagesMView->ImageCorrupt(i));
    }
  }
}

}  // namespace
