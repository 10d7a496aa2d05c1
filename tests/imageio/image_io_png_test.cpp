// PNG through the I/O object: the container's alpha channel written as the file's alpha and
// read back, by file and by stream, and parameters read without pixels.
#include <gtest/gtest.h>

#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "tests/imageio/image_io_test_picture.h"
#include "tests/support/magick_frame.h"
#include "tests/support/test_support.h"
#include "tests/support/tool_files.h"

namespace {

using bwtest::Quote;

// The value depends on both coordinates, so a swapped axis, a shifted row or a lost channel shows
// in the comparison. It wraps at 256: x = 7, y = 0 gives 280 % 256 = 24.
void AddAlpha(TPxBitmap& bitmap) {
  TPxBitmap& alpha = bitmap.AlphaChannel();
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) alpha.GetScanLine(y)[x] = Byte((x * 40 + y * 9) % 256);
  bitmap.SetFull(false);
}

class ImageIOPng : public testing::Test {
 protected:
  bwtest::TempDir dir;
};

// The saved file is checked by outside tools before our own loader reads it, so an error made
// alike in writer and reader cannot cancel itself out.
TEST_F(ImageIOPng, AlphaChannelIsSavedAndLoadedBack) {
  TPxImageIO io;
  iotest::FillPicture(*io.PxBitmap(), 13, 7);
  AddAlpha(*io.PxBitmap());
  io.Params().SetDpiX(150);
  io.Params().SetDpiY(150);
  // Taken before the save, because a save may convert the container in place and the reference
  // must not follow it.
  const bwtest::RgbaFrame written = bwtest::BitmapFrame(*io.PxBitmap());
  const std::string path = dir.file("a.png");
  io.SaveToFilePNG(path);
  ASSERT_FALSE(io.Aborting());
  const bwtest::CommandResult check = bwtest::Run("pngcheck -v " + Quote(path), true);
  EXPECT_NE(check.out.find("RGB+alpha"), std::string::npos) << check.out;
  EXPECT_EQ(bwtest::MaxRgbDifference(bwtest::MagickDecode(path), written), 0);
  EXPECT_EQ(bwtest::MaxAlphaDifference(bwtest::MagickDecode(path), written), 0);

  TPxImageIO from_file;
  from_file.LoadFromFilePNG(path);
  ASSERT_FALSE(from_file.Aborting());
  EXPECT_EQ(from_file.Params().FileType(), ftPNG);
  // PNG stores whole pixels per metre: 150 dpi becomes about 5906 and must round back to 150.
  EXPECT_EQ(from_file.Params().DpiX(), 150);
  EXPECT_EQ(bwtest::MaxRgbDifference(bwtest::BitmapFrame(*from_file.PxBitmap()), written), 0);
  EXPECT_EQ(bwtest::MaxAlphaDifference(bwtest::BitmapFrame(*from_file.PxBitmap()), written), 0);

  TMemoryStream stream;
  io.SaveToStreamPNG(stream);
  ASSERT_FALSE(io.Aborting());
  // A stream load starts at the stream's position, which the save left behind the data.
  stream.SetPosition(0);
  TPxImageIO from_stream;
  from_stream.LoadFromStreamPNG(stream);
  ASSERT_FALSE(from_stream.Aborting());
  EXPECT_EQ(bwtest::MaxAlphaDifference(bwtest::BitmapFrame(*from_stream.PxBitmap()), written), 0);
}

TEST_F(ImageIOPng, ParametersOnlyReadFillsTheFieldsAndLeavesThePixels) {
  // The 5 x 3 pixels need 45 samples. The density of 3937 pixels per metre times 0.0254 is
  // 99.9998, which must be reported as 100 dpi.
  const bwtest::ToolFileSet files(std::vector<bwtest::ToolCommand>{
      {"p.png", "pnmtopng -force -interlace -size '3937 3937 1' -text text.txt < in.ppm > %s"}},
      {{"in.ppm", "P3\n5 3\n255\n" + std::string(15, ' ') + "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 "
                  "16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45\n"},
       {"text.txt", "Title Parameters only\n"}});
  ASSERT_TRUE(files.made()) << files.failure();
  TPxImageIO io;
  // A 2 x 2 container of one known colour serves as a marker: decoding the 5 x 3 file into it
  // would change its size.
  io.PxBitmap()->Allocate(2, 2, px24RGB);
  io.PxBitmap()->Fill(0x123456);
  io.ParamsFromFile(files.path("p.png"));
  EXPECT_EQ(io.Params().FileType(), ftPNG);
  EXPECT_EQ(io.Params().Width(), 5);
  EXPECT_EQ(io.Params().Height(), 3);
  EXPECT_EQ(io.Params().DpiX(), 100);
  EXPECT_EQ(io.Params().SamplesPerPixel(), 3);
  EXPECT_TRUE(io.Params().PNG_Interlaced());
  ASSERT_EQ(io.Params().PNG_TextKeys().Count(), 1);
  EXPECT_EQ(io.Params().PNG_TextValues()[0], "Parameters only");
  ASSERT_EQ(io.PxBitmap()->Width(), 2);
  // Colours are written 0xBBGGRR, so 0x12 is the blue part, and a 24-bit row begins with blue.
  EXPECT_EQ(io.PxBitmap()->GetScanLine(1)[0], 0x12);  // blue of the colour filled

  // A file cut inside its header chunk.
  const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(files.path("p.png"));
  // Twenty bytes are the signature (8), the chunk's length and type (8) and the width (4), so the
  // height is already gone.
  bwtest::WriteFileBytes(dir.file("cut.png"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20));
  io.ParamsFromFile(dir.file("cut.png"));
  // The object still carried ftPNG from the read before; a failed read must reset it to 0.
  EXPECT_EQ(io.Params().FileType(), 0);
}

}  // namespace
