// One transform code for two done in turn, and the transform that shows a stored EXIF
// orientation upright: checked on a real file against the transforms themselves, run one
// after the other, and against ImageMagick's upright view of each orientation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codecs/photo/jpeg/jpeg_transform.h"
#include "codecs/photo/jpeg/jpeg_transform_compose.h"
#include "tests/codecs/photo/jpeg_test_files.h"
#include "tests/support/block_picture.h"
#include "tests/support/pnm_image.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;
using jpegtest::MustRun;

// Every code that moves the picture, and the code that keeps it.
constexpr Integer kCodes[] = {jtKeep,       jtFlipHorizontal, jtFlipVertical, jtTranspose,
                              jtTransverse, jtRotate90,       jtRotate180,    jtRotate270};

class JpegTransformCompose : public ::testing::Test {
 protected:
  void SetUp() override {
    // 4:4:4 and whole blocks on both axes: no transform trims an edge. Wider than high, so
    // a quarter turn shows.
    bwtest::WritePnm(dir_.file("source.ppm"), bwtest::FlatBlockPicture(4, 2));
    MustRun("cjpeg -sample 1x1 -quality 90 -outfile " + Quote(source_) + " " + Quote(dir_.file("source.ppm")));
  }

  // The file's bytes transformed by each code in turn.
  std::vector<uint8_t> Transformed(const std::vector<Integer>& codes) {
    std::vector<uint8_t> bytes = bwtest::ReadFileBytes(source_);
    for (Integer code : codes) {
      TMemoryStream in, out;
      in.Write(bytes.data(), Int64(bytes.size()));
      in.SetPosition(0);
      TAbortFlag aborted{false};
      TProgressRec progress;
      progress.Aborting = &aborted;
      TransformJpeg(in, out, progress, code, false, jmCopyNone, TRect{}, false);
      EXPECT_FALSE(aborted) << "code " << code;
      bytes = out.Release();
    }
    return bytes;
  }

  // The samples djpeg decodes from a file's bytes, or a PPM file's samples.
  bwtest::PnmImage Decoded(const std::vector<uint8_t>& jpeg) {
    bwtest::WriteFileBytes(dir_.file("t.jpg"), jpeg);
    MustRun("djpeg -pnm -outfile " + Quote(dir_.file("t.ppm")) + " " + Quote(dir_.file("t.jpg")));
    return Samples(dir_.file("t.ppm"));
  }
  static bwtest::PnmImage Samples(const std::string& ppm) {
    bwtest::PnmImage image;
    EXPECT_TRUE(bwtest::ReadPnm(ppm, image)) << ppm;
    return image;
  }

  bwtest::TempDir dir_;
  const std::string source_ = dir_.file("source.jpg");
};

bool Same(const bwtest::PnmImage& a, const bwtest::PnmImage& b) {
  return a.width == b.width && a.height == b.height && a.channels == b.channels && a.samples == b.samples;
}

TEST_F(JpegTransformCompose, OneCodeDoesWhatTwoDoOneAfterTheOther) {
  for (Integer first : kCodes)
    for (Integer then : kCodes)
      EXPECT_TRUE(Transformed({ComposeJpegTransforms(first, then)}) == Transformed({first, then}))
          << "first " << first << ", then " << then;
}

TEST_F(JpegTransformCompose, NamedCases) {
  const struct {
    Integer first, then, both;
  } cases[] = {
      {jtRotate90, jtRotate90, jtRotate180},        {jtRotate90, jtRotate270, jtKeep},
      {jtFlipHorizontal, jtFlipHorizontal, jtKeep}, {jtFlipHorizontal, jtRotate90, jtTransverse},
      {jtRotate90, jtFlipHorizontal, jtTranspose},  {jtKeep, jtRotate270, jtRotate270},
      {jtCrop, jtRotate90, jtRotate90},             {99, jtFlipVertical, jtFlipVertical},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ComposeJpegTransforms(c.first, c.then), c.both) << c.first << " then " << c.then;
}

// What a viewer that follows the tag shows of the stored picture is the picture brought
// upright by the orientation's transform.
TEST_F(JpegTransformCompose, TheOrientationsTransformShowsThePictureUpright) {
  for (Integer orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    const std::string tagged = dir_.file("tagged.jpg");
    MustRun("exiftool -q -o " + Quote(tagged) + " -Orientation#=" + std::to_string(orientation) + " " + Quote(source_));
    MustRun(std::string(bwtest::kConvert) + " " + Quote(tagged) + " -auto-orient " + Quote(dir_.file("shown.ppm")));
    EXPECT_TRUE(Same(Decoded(Transformed({JpegTransformOfOrientation(orientation)})), Samples(dir_.file("shown.ppm"))));
    std::filesystem::remove(tagged);
  }
  for (Integer outside : {0, 9, -1}) EXPECT_EQ(JpegTransformOfOrientation(outside), jtKeep) << outside;
}

}  // namespace
