// GIF through the I/O object: a save that ImageMagick and giftext read as written and that
// loads back with its transparency, frames removed by file name, and parameters read
// without pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "imageio/io/file_frames.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "tests/support/magick_frame.h"
#include "tests/support/test_support.h"
#include "tests/support/tool_files.h"

namespace {

using bwtest::Quote;

// Sixty colours in stripes, with a transparent square.
void FillStripes(TPxBitmap& bitmap, int width, int height) {
  bitmap.Allocate(width, height, px24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Two pixels share an index and each row shifts by 7. At (10, 1) the index is 5 + 7 = 12,
      // which gives 48, 219, 204. The first component, i * 4, reaches 236 at most and never wraps,
      // so all sixty colours differ and fit a GIF palette.
      const int i = (x / 2 + y * 7) % 60;
      const TRGB c{Byte(i * 4), Byte(255 - i * 3), Byte(i * 17)};
      std::memcpy(bitmap.GetScanLine(y) + 3 * x, &c, 3);
    }
  TPxBitmap& alpha = bitmap.AlphaChannel();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) alpha.GetScanLine(y)[x] = x >= 3 && x < 9 && y >= 2 && y < 6 ? 0 : 255;
  bitmap.SetFull(false);
}

class ImageIOGifFiles : public bwtest::ToolFileSuite<ImageIOGifFiles> {
 public:
  // Three frames with a graphic control extension each, delays 5, 9 and 12.
  static std::vector<bwtest::ToolCommand> Commands() {
    // The frames differ in size, 8x6, 5x4 and 3x2, so a size alone tells which frame was read or
    // removed.
    return {{"anim.gif", std::string(bwtest::kConvert) +
                             " -delay 5 -size 8x6 xc:red -delay 9 \\( -size 5x4 xc:lime \\) -delay 12 \\( -size 3x2 xc:blue \\) "
                             "-loop 0 %s"}};
  }

 protected:
  bwtest::TempDir dir;
};

TEST_F(ImageIOGifFiles, SavedFileLoadsBackWithItsTransparency) {
  TPxImageIO io;
  FillStripes(*io.PxBitmap(), 20, 9);
  // Eight bits leave room in the palette for the sixty colours and a transparent entry.
  io.Params().SetBitsPerSample(8);
  io.Params().fGIF_Comments.Add("saved here");
  const std::string path = dir.file("saved.gif");
  io.SaveToFileGIF(path);
  ASSERT_FALSE(io.Aborting());
  EXPECT_TRUE(io.Params().GIF_FlagTranspColor());
  const bwtest::CommandResult text = bwtest::Run("giftext " + Quote(path), true);
  EXPECT_NE(text.out.find("GIF file terminated normally"), std::string::npos) << text.out;

  const bwtest::RgbaFrame written = bwtest::BitmapFrame(*io.PxBitmap());
  // A decoder independent of the I/O object reads the file, so a fault shared by its own writer
  // and reader would still show.
  const bwtest::RgbaFrame theirs = bwtest::MagickDecode(path);
  ASSERT_TRUE(theirs.ok());
  EXPECT_EQ(bwtest::MaxAlphaDifference(theirs, written), 0);

  TPxImageIO back;
  EXPECT_EQ(back.LoadFromFileGIF(path), 1);
  ASSERT_FALSE(back.Aborting());
  EXPECT_EQ(back.Params().FileType(), ftGIF);
  ASSERT_EQ(back.Params().GIF_Comments().Count(), 1);
  EXPECT_EQ(back.Params().GIF_Comments()[0], "saved here");
  const bwtest::RgbaFrame loaded = bwtest::BitmapFrame(*back.PxBitmap());
  EXPECT_EQ(bwtest::MaxAlphaDifference(loaded, written), 0);
  for (size_t i = 0; i < written.alpha.size(); ++i) {
    // Only opaque pixels are compared: a GIF marks transparency by a palette index, so the colour
    // beneath a transparent pixel is not kept.
    if (written.alpha[i] != 255) continue;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(loaded.rgb[i * 3 + k], written.rgb[i * 3 + k]) << "pixel " << i;
  }
}

TEST_F(ImageIOGifFiles, FramesAreRemovedAndCountedByFileName) {
  ASSERT_TRUE(Files().made());
  const std::string path = dir.file("anim.gif");
  // Removing a frame changes the file, so the test works on a copy and leaves the one made for the
  // suite alone.
  std::filesystem::copy_file(Files().path("anim.gif"), path);
  EXPECT_EQ(CountFileFrames(path), 3);
  // The result is the number of frames left, and indexes count from 0.
  EXPECT_EQ(DeleteGifFileFrame(path, 0), 2);
  EXPECT_EQ(CountGifFileFrames(path), 2);
  EXPECT_EQ(bwtest::Run("/usr/bin/identify -format '%wx%h;' " + Quote(path)).out, "5x4;3x2;");
  // The frame that is now first kept its own delay.
  TPxImageIO io;
  io.Params().SetGIF_RAWLoad(true);
  EXPECT_EQ(io.LoadFromFileGIF(path), 2);
  // 9 is the delay of the former second frame; the first one's 5 went with it.
  EXPECT_EQ(io.Params().GIF_DelayTime(), 9);
  // An index past the end removes nothing and still returns the count, whereas a missing file
  // raises.
  EXPECT_EQ(DeleteGifFileFrame(path, 7), 2);
  EXPECT_THROW(DeleteGifFileFrame(dir.file("missing.gif"), 0), Exception);
}

TEST_F(ImageIOGifFiles, ParametersOnlyReadCountsFramesAndLeavesThePixels) {
  ASSERT_TRUE(Files().made());
  TPxImageIO io;
  // A small marker picture. Had the pixels been read, it would have become the 3 x 2 frame.
  io.PxBitmap()->Allocate(2, 2, px24RGB);
  io.PxBitmap()->Fill(0x123456);
  // Index 2 is the third frame, so width and height below are that frame's, while GIF_WinWidth is
  // the width of the whole canvas.
  io.Params().SetGIF_ImageIndex(2);
  io.ParamsFromFile(Files().path("anim.gif"));
  EXPECT_EQ(io.Params().FileType(), ftGIF);
  EXPECT_EQ(io.Params().ImageCount(), 3);
  EXPECT_EQ(io.Params().Width(), 3);
  EXPECT_EQ(io.Params().Height(), 2);
  EXPECT_EQ(io.Params().GIF_WinWidth(), 8);
  EXPECT_EQ(io.Params().FileName(), Files().path("anim.gif"));
  ASSERT_EQ(io.PxBitmap()->Width(), 2);
  // The colour has blue in its high byte, and a scan line stores blue first.
  EXPECT_EQ(io.PxBitmap()->GetScanLine(1)[0], 0x12);  // blue of the colour filled

  const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(Files().path("anim.gif"));
  TPxMemStream stream(bytes.data(), Int64(bytes.size()));
  TPxImageIO other;
  other.ParamsFromStream(stream);
  EXPECT_EQ(other.Params().FileType(), ftGIF);
  EXPECT_EQ(other.Params().ImageCount(), 3);
  // No index was set on this object, and the width is that of the first frame.
  EXPECT_EQ(other.Params().Width(), 8);

  const std::string cut = dir.file("cut.gif");
  // The header and one byte of the colour table.
  bwtest::WriteFileBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 14));
  io.ParamsFromFile(cut);
  // io still held the GIF type from the read above, so 0 shows that a failed read clears it.
  EXPECT_EQ(io.Params().FileType(), 0);
}

}  // namespace
