// HD Photo through the I/O object, and the system on a machine without the codec library:
// the format leaves the registry and every operation on it fails with the reason, while the
// file stays untouched; with the library back, the same file opens.
#include <gtest/gtest.h>

#include <filesystem>

#include "imageio/io/file_frames.h"
#include "imageio/io/image_io.h"
#include "imagebase/registry/file_types.h"
#include "imagebase/registry/hdphoto_available.h"
#include "imagebase/registry/registry.h"
#include "tests/codecs/more/codec_harness.h"

namespace bwtest {
namespace {

// The library switched off and the registry rebuilt without it for one scope.
class WithoutHdPhotoLibrary {
 public:
  WithoutHdPhotoLibrary() {
    SwitchOffHdPhotoForTesting(true);
    InitFileFormats();
  }
  ~WithoutHdPhotoLibrary() {
    SwitchOffHdPhotoForTesting(false);
    InitFileFormats();
  }
};

TEST(HdPhotoIO, WithoutTheLibraryTheFormatIsAbsentAndEveryOperationFails) {
  ASSERT_TRUE(ToolsInstalled({kConvert, "JxrEncApp"}));
  TempDir dir;
  const std::string bmp = dir.file("p.bmp"), jxr = dir.file("p.jxr"), saved = dir.file("saved.wdp");
  ASSERT_EQ(bwtest::Run(ToolPictureCommand(dir.file("p.png"), 37, 21) + " && " + kConvert + " " + Quote(dir.file("p.png")) +
                " -type TrueColor bmp3:" + Quote(bmp) + " && JxrEncApp -i " + Quote(bmp) + " -o " + Quote(jxr))
                .exit_code,
            0);
  const Bytes original = ReadFileBytes(jxr);
  {
    WithoutHdPhotoLibrary off;
    EXPECT_FALSE(IsWicAvailable());
    EXPECT_EQ(FindFormatByType(ftHDPhoto), nullptr);
    EXPECT_EQ(FindFormatByExtension("jxr"), nullptr);

    TPxImageIO load;
    load.LoadFromFileHDP(jxr);
    EXPECT_TRUE(load.Aborting());
    EXPECT_EQ(load.LastFailureReason(), kHdPhotoUnavailableReason);

    TPxImageIO params;
    params.ParamsFromFileFormat(jxr, ftHDPhoto);
    EXPECT_EQ(params.Params().FileType(), 0);
    EXPECT_EQ(params.LastFailureReason(), kHdPhotoUnavailableReason);

    TPxImageIO save;
    save.PxBitmap()->Allocate(8, 8, px24RGB);
    save.SaveToFileHDP(saved);
    EXPECT_TRUE(save.Aborting());
    EXPECT_EQ(save.LastFailureReason(), kHdPhotoUnavailableReason);
    EXPECT_FALSE(std::filesystem::exists(saved));
    EXPECT_EQ(CountFileFrames(jxr), 0);
    EXPECT_EQ(ReadFileBytes(jxr), original);
  }
  EXPECT_TRUE(IsWicAvailable());
  ASSERT_NE(FindFormatByType(ftHDPhoto), nullptr);
  TPxImageIO load;
  load.LoadFromFile(jxr);
  ASSERT_FALSE(load.Aborting()) << load.LastFailureReason();
  EXPECT_EQ(load.Params().FileType(), ftHDPhoto);
  EXPECT_EQ(load.PxBitmap()->Width(), 37);
  EXPECT_EQ(CountFileFrames(jxr), 1);
  TPxImageIO params;
  params.ParamsFromFile(jxr);
  EXPECT_EQ(params.Params().FileType(), ftHDPhoto);
  EXPECT_EQ(params.Params().Height(), 21);
  EXPECT_TRUE(params.PxBitmap()->IsEmpty());
}

}  // namespace
}  // namespace bwtest
