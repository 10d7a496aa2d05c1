// GIF through the I/O object: animation frames composed as ImageMagick coalesces them, the
// frame as stored, and frames inserted and replaced in a file.
#include <gtest/gtest.h>

#include "imageio/io/file_frames.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "tests/imageio/image_io_test_picture.h"
#include "tests/support/pnm_image.h"
#include "tests/support/test_support.h"

namespace {

std::string Convert(const std::string& args) { return std::string(bwtest::kConvert) + " " + args; }

class ImageIOGif : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new bwtest::TempDir;
    // Five frames: a full red one, then frames at offsets with the three disposal methods
    // and a frame with transparent pixels.
    bwtest::Run(Convert("-size 30x20 xc:red "
                        "\\( -size 10x8 xc:blue -set page +5+4 \\) "
                        "\\( -size 12x6 xc:lime -set page +15+10 -set dispose Background \\) "
                        "\\( -size 8x8 xc:yellow -set page +2+2 -set dispose Previous \\) "
                        "\\( -size 6x6 xc:none -fill white -draw 'rectangle 1,1 4,4' -set page +20+2 \\) "
                        "-loop 0 " + bwtest::Quote(Anim())));
    bwtest::Run(Convert(bwtest::Quote(Anim()) + " -coalesce " + bwtest::Quote(dir_->file("frame%d.ppm"))));
    bwtest::Run(Convert(bwtest::Quote(Anim()) + " -coalesce -alpha extract " + bwtest::Quote(dir_->file("alpha%d.pgm"))));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Anim() { return dir_->file("anim.gif"); }
  static bwtest::TempDir* dir_;
  bwtest::TempDir dir;
};

bwtest::TempDir* ImageIOGif::dir_ = nullptr;

// Frame 3 is undone after it shows; what comes back is the picture after frame 2 was
// cleared, not frame 2 itself.
TEST_F(ImageIOGif, ComposedFramesMatchImageMagicksCoalescedFrames) {
  for (Integer target = 0; target < 5; ++target) {
    TPxImageIO io;
    io.Params().SetGIF_ImageIndex(target);
    EXPECT_EQ(io.LoadFromFileGIF(Anim()), 5);
    ASSERT_FALSE(io.Aborting()) << target;
    EXPECT_EQ(io.Params().ImageIndex(), target);
    EXPECT_EQ(io.Params().GIF_XPos(), 0);
    EXPECT_EQ(io.Params().GIF_YPos(), 0);
    EXPECT_EQ(io.Params().GIF_Action(), ioGIF_DrawBackground);
    EXPECT_EQ(io.Params().FileType(), ftGIF);

    bwtest::PnmImage colour, alpha;
    ASSERT_TRUE(bwtest::ReadPnm(dir_->file("frame" + std::to_string(target) + ".ppm"), colour));
    ASSERT_TRUE(bwtest::ReadPnm(dir_->file("alpha" + std::to_string(target) + ".pgm"), alpha));
    TPxBitmap picture = *io.PxBitmap();
    ASSERT_EQ(picture.Width(), 30);
    ASSERT_EQ(picture.Height(), 20);
    ASSERT_TRUE(picture.HasAlphaChannel()) << target;
    const TPxBitmap ours_alpha = picture.AlphaChannel();
    picture.SetPixelFormat(px24RGB);
    const bwtest::PnmImage ours = iotest::ToPnm(picture);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        ASSERT_EQ(ours_alpha.GetScanLine(y)[x], alpha.at(x, y, 0)) << "frame " << target << " at " << x << "," << y;
        if (alpha.at(x, y, 0) == 0) continue;  // what a transparent pixel holds is nobody's business
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(ours.at(x, y, c), colour.at(x, y, c)) << "frame " << target << " at " << x << "," << y;
      }
  }
}

TEST_F(ImageIOGif, RawLoadGivesTheFrameAsStored) {
  TPxImageIO io;
  io.Params().SetGIF_ImageIndex(2);
  io.Params().SetGIF_RAWLoad(true);
  EXPECT_EQ(io.LoadFromFileGIF(Anim()), 5);
  EXPECT_EQ(io.PxBitmap()->Width(), 12);
  EXPECT_EQ(io.PxBitmap()->Height(), 6);
  EXPECT_EQ(io.Params().GIF_XPos(), 15);
  EXPECT_EQ(io.Params().GIF_YPos(), 10);
}

TEST_F(ImageIOGif, SingleFrameIsNotComposed) {
  const std::string single = dir.file("single.gif");
  bwtest::Run(Convert("-size 7x5 xc:blue -set page +3+2 " + bwtest::Quote(single)));
  TPxImageIO io;
  EXPECT_EQ(io.LoadFromFileGIF(single), 1);
  EXPECT_EQ(io.PxBitmap()->Width(), 7);
  EXPECT_FALSE(io.PxBitmap()->HasAlphaChannel());
  EXPECT_EQ(CountFileFrames(single), 1);
  EXPECT_EQ(CountGifFileFrames(Anim()), 5);
}

// The new frame goes in first; the one it replaces goes only afterwards.
TEST_F(ImageIOGif, ReplaceKeepsTheFrameCountAndSwapsOneFrame) {
  const std::string path = dir.file("replace.gif");
  std::filesystem::copy_file(Anim(), path);
  TPxImageIO io;
  io.PxBitmap()->Allocate(4, 3, px24RGB);
  io.PxBitmap()->Fill(0x00FFFF);  // yellow
  io.Params().SetGIF_ImageIndex(1);
  EXPECT_EQ(io.ReplaceFileGIF(path), 5);
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(CountGifFileFrames(path), 5);
  const std::string frames = bwtest::Run("identify -format '%wx%h;' " + bwtest::Quote(path)).out;
  EXPECT_EQ(frames, "30x20;4x3;12x6;8x8;6x6;");

  // A file that is no GIF is left alone, and nothing is removed from it.
  const std::string other = dir.file("other.gif");
  bwtest::WriteFileText(other, "not a gif at all");
  io.ReplaceFileGIF(other);
  EXPECT_EQ(bwtest::ReadFileBytes(other).size(), 16u);
}

TEST_F(ImageIOGif, InsertGrowsTheScreenAndLoops) {
  const std::string path = dir.file("insert.gif");
  std::filesystem::copy_file(Anim(), path);
  TPxImageIO io;
  io.PxBitmap()->Allocate(10, 10, px24RGB);
  io.Params().SetGIF_WinWidth(30);
  io.Params().SetGIF_WinHeight(20);
  io.Params().SetGIF_XPos(25);
  io.Params().SetGIF_YPos(15);
  io.Params().SetGIF_ImageIndex(5);  // after the last frame
  int finished = 0;
  io.OnFinishWork = [&](void*) { ++finished; };
  EXPECT_EQ(io.InsertToFileGIF(path), 6);
  EXPECT_FALSE(io.Aborting());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(bwtest::Run("identify -format '%W x%H;' " + bwtest::Quote(path + "[0]")).out, "35 x25;");
}

}  // namespace
