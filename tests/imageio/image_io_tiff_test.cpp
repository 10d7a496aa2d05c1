// TIFF through the I/O object: a page of a multi-page file loaded by file and by stream,
// alpha reaching the container, the page count, and reading parameters only.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imageio/io/file_frames.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "platform/core/stream.h"
#include "tests/imageio/image_io_test_picture.h"
#include "tests/support/pnm_image.h"
#include "tests/support/test_support.h"

namespace {

class ImageIOTiff : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({bwtest::kConvert, "tiffcp"}));
    // Three pages of different sizes and forms: RGB, grey, RGB with alpha; LZW coded.
    const std::string plain = dir.file("plain.tif");
    Tool(std::string(bwtest::kConvert) + " -size 31x17 -seed 4 plasma:fractal -depth 8 " +
         "\\( -size 20x10 gradient:white-black -colorspace Gray \\) " +
         "\\( -size 12x9 xc:orange -alpha set -channel A -fx 'i/w' +channel \\) -density 150 " + bwtest::Quote(plain));
    path = dir.file("pages.tif");
    Tool("tiffcp -c lzw:2 " + bwtest::Quote(plain) + " " + bwtest::Quote(path));
  }

  static void Tool(const std::string& command) {
    const auto r = bwtest::Run(command, true);
    ASSERT_EQ(r.exit_code, 0) << command << "\n" << r.out;
  }

  // ImageMagick's pixels of one page, red, green, blue.
  bwtest::PnmImage Reference(int page) {
    const std::string ppm = dir.file("page" + std::to_string(page) + ".ppm");
    Tool(std::string(bwtest::kConvert) + " " + bwtest::Quote(path + "[" + std::to_string(page) + "]") +
         " -alpha off -depth 8 -type TrueColor " + bwtest::Quote(ppm));
    bwtest::PnmImage image;
    EXPECT_TRUE(bwtest::ReadPnm(ppm, image));
    return image;
  }

  bwtest::TempDir dir;
  std::string path;
};

TEST_F(ImageIOTiff, LoadsTheAskedPageByFileAndByStream) {
  TPxImageIO io;
  io.Params().SetTIFF_ImageIndex(1);
  EXPECT_EQ(io.LoadFromFileTIFF(path), 3);
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(io.Params().FileType(), ftTIFF);
  EXPECT_EQ(io.Params().ImageCount(), 3);
  EXPECT_EQ(io.Params().DpiX(), 150);
  EXPECT_EQ(iotest::ToPnm(*io.PxBitmap()).samples, Reference(1).samples);

  // The same file inside a larger stream, read from where it starts.
  std::vector<uint8_t> bytes(100, 0);
  const std::vector<uint8_t> file = bwtest::ReadFileBytes(path);
  bytes.insert(bytes.end(), file.begin(), file.end());
  TPxMemStream stream(bytes.data(), Int64(bytes.size()));
  stream.SetPosition(100);
  TPxImageIO from_stream;
  from_stream.Params().SetTIFF_ImageIndex(0);
  EXPECT_EQ(from_stream.LoadFromStreamTIFF(stream), 3);
  ASSERT_FALSE(from_stream.Aborting());
  EXPECT_EQ(iotest::ToPnm(*from_stream.PxBitmap()).samples, Reference(0).samples);
}

TEST_F(ImageIOTiff, AlphaReachesTheContainer) {
  TPxImageIO io;
  io.Params().SetTIFF_ImageIndex(2);
  io.LoadFromFile(path);
  ASSERT_FALSE(io.Aborting());
  ASSERT_TRUE(io.PxBitmap()->HasAlphaChannel());
  const TPxBitmap& alpha = io.PxBitmap()->AlphaChannel();
  ASSERT_EQ(alpha.Width(), 12);
  // Alpha rises from left to right.
  EXPECT_LT(alpha.GetScanLine(4)[0], 30);
  EXPECT_GT(alpha.GetScanLine(4)[11], 200);
}

TEST_F(ImageIOTiff, PageCountAndParametersOnly) {
  EXPECT_EQ(CountTiffFileFrames(path), 3);
  TPxImageIO reader;
  iotest::FillPicture(*reader.PxBitmap(), 5, 4);
  const TPxBitmap before = *reader.PxBitmap();
  reader.Params().SetTIFF_ImageIndex(1);
  reader.ParamsFromFile(path);
  EXPECT_EQ(reader.Params().FileType(), ftTIFF);
  EXPECT_EQ(reader.Params().Width(), 20);
  EXPECT_EQ(reader.Params().Height(), 10);
  EXPECT_EQ(reader.Params().SamplesPerPixel(), 1);
  EXPECT_EQ(reader.Params().TIFF_Compression(), ioTIFF_LZW);
  EXPECT_EQ(reader.Params().ImageCount(), 3);
  // The container is not touched.
  ASSERT_EQ(reader.PxBitmap()->Width(), 5);
  EXPECT_EQ(std::memcmp(reader.PxBitmap()->Bits(), before.Bits(), before.BitsSize()), 0);
}

}  // namespace
