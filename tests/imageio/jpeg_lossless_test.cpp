// The file forms of the lossless JPEG transforms, and the file forms of the metadata
// injections where they meet the same faults: a photo is only ever replaced whole. Same name on both sides, a file that is no JPEG, a volume that
// fills up and a process killed half-way all leave either the old file or the whole new one.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "imageio/io/image_io.h"
#include "imageio/formats/jpeg_lossless.h"
#include "tests/codecs/photo/jpeg_test_files.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using bwtest::Quote;
using jpegtest::MustRun;

class JpegFileOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    bwtest::WritePnm(dir_.file("src.ppm"), jpegtest::TestPicture(640, 480));
    MustRun("cjpeg -sample 2x2 -outfile " + Quote(photo_) + " " + Quote(dir_.file("src.ppm")));
    MustRun("exiftool -q -overwrite_original -Make=Maker -Orientation#=6 " + Quote(photo_));
    original_ = bwtest::ReadFileBytes(photo_);
  }

  // The names in the folder: no temporary file may be left behind.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string Samples(const std::string& jpeg) {
    const bwtest::CommandResult r = bwtest::Run("djpeg -pnm " + Quote(jpeg));
    EXPECT_EQ(r.exit_code, 0);
    return r.out;
  }

  bwtest::TempDir dir_;
  const std::string photo_ = dir_.file("photo.jpg");
  std::vector<uint8_t> original_;
};


TEST_F(JpegFileOperations, TurningInPlaceGivesJpegtransPixelsAndLeavesNoTemporaryFile) {
  MustRun("jpegtran -rotate 90 -trim -outfile " + Quote(dir_.file("ref.jpg")) + " " + Quote(photo_));
  const std::string expected = Samples(dir_.file("ref.jpg"));
  fs::remove(dir_.file("ref.jpg"));
  const auto names = Names();
  ASSERT_TRUE(TransformJpegFileInPlace(photo_, jtRotate90, false, jmCopyAll, TRect{}, true));
  EXPECT_EQ(Samples(photo_), expected);
  EXPECT_EQ(Names(), names);
  const bwtest::CommandResult tags = bwtest::Run("exiftool -s3 -n -Make -Orientation " + Quote(photo_));
  EXPECT_EQ(tags.out, "Maker\n1\n");
}

TEST_F(JpegFileOperations, APhotoReachedThroughALinkIsTurnedWhereItLivesAndTheLinkStays) {
  fs::create_directories(dir_.path() / "album");
  const std::string link = dir_.file("album/photo.jpg");
  fs::create_symlink(photo_, link);
  ASSERT_TRUE(TransformJpegFileInPlace(link, jtRotate180, false, jmCopyAll, TRect{}, false));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(bwtest::ReadFileBytes(photo_), original_) << "the file the link leads to is turned";
  EXPECT_EQ(fs::directory_iterator(dir_.path() / "album")->path().filename(), "photo.jpg");
}

TEST_F(JpegFileOperations, RefusedTransformsLeaveTheFileAsItWas) {
  // The same file as input and output, under its own name and through a second link.
  fs::create_hard_link(photo_, dir_.file("link.jpg"));
  EXPECT_FALSE(TransformJpegFileLossless(photo_, photo_, jtRotate90, false, jmCopyAll, TRect{}, false));
  EXPECT_FALSE(TransformJpegFileLossless(photo_, dir_.file("link.jpg"), jtRotate90, false, jmCopyAll, TRect{}, false));
  EXPECT_EQ(bwtest::ReadFileBytes(photo_), original_);
  // No JPEG at all, and a missing file.
  const std::string text = dir_.file("notes.jpg");
  bwtest::WriteFileText(text, "not a photo");
  EXPECT_FALSE(TransformJpegFileInPlace(text, jtRotate90, false, jmCopyAll, TRect{}, true));
  EXPECT_EQ(bwtest::ReadFileBytes(text), std::vector<uint8_t>({'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o'}));
  EXPECT_FALSE(TransformJpegFileInPlace(dir_.file("missing.jpg"), jtRotate90, false, jmCopyAll, TRect{}, true));
  EXPECT_FALSE(fs::exists(dir_.file("missing.jpg")));
  // A stream without a JPEG answers False and raises nothing.
  TMemoryStream in, out;
  in.Write("nothing", 7);
  in.SetPosition(0);
  EXPECT_FALSE(TransformJpegStreamLossless(in, out, jtRotate90, false, jmCopyAll, TRect{}, true));
  // To another file: the copy is made, the source stays.
  ASSERT_TRUE(TransformJpegFileLossless(photo_, dir_.file("turned.jpg"), jtRotate180, false, jmCopyAll, TRect{}, false));
  EXPECT_EQ(bwtest::ReadFileBytes(photo_), original_);
  EXPECT_NE(Samples(dir_.file("turned.jpg")), Samples(photo_));
}

TEST_F(JpegFileOperations, AFullVolumeLeavesEveryPhotoWhole) {
  const auto names = Names();
  auto io = std::make_unique<TPxImageIO>();
  io->Params().SetEXIF_HasEXIFData(true);
  io->Params().SetEXIF_Make("Other");
  io->Params().IPTC_Info().AddStringItem(2, 25, "word");
  bwtest::WithFileSizeLimit(original_.size() / 2, [&] {
    EXPECT_FALSE(TransformJpegFileInPlace(photo_, jtRotate90, false, jmCopyAll, TRect{}, true));
    EXPECT_FALSE(io->InjectJpegEXIF(photo_));
    EXPECT_FALSE(io->InjectJpegIPTC(photo_));
  });
  EXPECT_EQ(bwtest::ReadFileBytes(photo_), original_);
  EXPECT_EQ(Names(), names);
  EXPECT_FALSE(io->Aborting());
}

// A photo in a folder that cannot be written to: the turn and the injections fail and the
// photo stays as it was. The folder is made read-only by a read-only bind mount of it in a
// mount namespace of a child process of its own (root can write to folders whatever their
// permissions say).
TEST_F(JpegFileOperations, AReadOnlyFolderLeavesThePhotoAsItWas) {
  const auto names = Names();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char* folder = dir_.path().c_str();
    if (unshare(CLONE_NEWNS) != 0) _exit(10);
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(11);
    if (mount(folder, folder, nullptr, MS_BIND, nullptr) != 0) _exit(12);
    if (mount(nullptr, folder, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) _exit(13);
    auto io = std::make_unique<TPxImageIO>();
    io->Params().SetEXIF_HasEXIFData(true);
    io->Params().SetEXIF_Make("Other");
    io->Params().IPTC_Info().AddStringItem(2, 25, "word");
    const bool any = TransformJpegFileInPlace(photo_, jtRotate90, false, jmCopyAll, TRect{}, true) ||
                     io->InjectJpegEXIF(photo_) || io->InjectJpegIPTC(photo_);
    _exit(any ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 1) << "a change was reported as written to a read-only folder";
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the read-only folder could not be set up (mount namespaces need root): "
                                    << WEXITSTATUS(status);
  EXPECT_EQ(bwtest::ReadFileBytes(photo_), original_);
  EXPECT_EQ(Names(), names);
}

TEST_F(JpegFileOperations, AProcessKilledWhileTurningLeavesTheOldOrTheNewPhoto) {
  // A half turn twice is the photo again: whenever the process dies, the file must be one
  // of the two whole files.
  ASSERT_TRUE(TransformJpegFileLossless(photo_, dir_.file("half.jpg"), jtRotate180, false, jmCopyAll, TRect{}, false));
  ASSERT_TRUE(TransformJpegFileLossless(dir_.file("half.jpg"), dir_.file("whole.jpg"), jtRotate180, false, jmCopyAll,
                                        TRect{}, false));
  fs::copy_file(dir_.file("whole.jpg"), photo_, fs::copy_options::overwrite_existing);
  const std::vector<uint8_t> a = bwtest::ReadFileBytes(photo_), b = bwtest::ReadFileBytes(dir_.file("half.jpg"));
  for (int delay_ms : {1, 3, 7, 15, 30}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) TransformJpegFileInPlace(photo_, jtRotate180, false, jmCopyAll, TRect{}, false);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::vector<uint8_t> now = bwtest::ReadFileBytes(photo_);
    EXPECT_TRUE(now == a || now == b) << "killed after " << delay_ms << " ms: " << now.size() << " bytes";
  }
}

}  // namespace
