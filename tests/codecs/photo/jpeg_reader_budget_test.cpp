// A JPEG header can claim 64,250 pixels a side in a file of a few hundred bytes; decoding it
// would take tens of gigabytes (a progressive file keeps every coefficient of the image).
// Such a file fails at once, with the abort flag and a reason, on every road: the viewer's
// full decode, the thumbnail's scaled decode, and the I/O object.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imageio/io/image_io.h"
#include "jpeg_test_files.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A small JPEG whose frame header then claims Side pixels a side.
Bytes ClaimingSide(bool progressive, int side) {
  TPxBitmap bitmap = jpegtest::FromPnm(jpegtest::TestPicture(16, 16));
  TIOParamsVals params;
  params.SetJPEG_Progressive(progressive);
  Bytes jpeg = jpegtest::Encode(bitmap, params);
  const Byte sof[2] = {0xFF, Byte(progressive ? 0xC2 : 0xC0)};
  const auto at = std::search(jpeg.begin(), jpeg.end(), sof, sof + 2);
  EXPECT_NE(at, jpeg.end());
  const size_t dims = size_t(at - jpeg.begin()) + 5;
  for (size_t i = 0; i < 4; i += 2) {
    jpeg[dims + i] = Byte(side >> 8);
    jpeg[dims + i + 1] = Byte(side);
  }
  return jpeg;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct GiantCase {
  const char* name;
  bool progressive;
  TIOJPEGScale scale;
};

class JpegGiantClaim : public testing::TestWithParam<GiantCase> {};

TEST_P(JpegGiantClaim, FailsAtOnceWithAReason) {
  const GiantCase& c = GetParam();
  const Bytes jpeg = ClaimingSide(c.progressive, 64250);
  ASSERT_LT(jpeg.size(), 2000u);
  const long peak_before = PeakKilobytes();

  TIOParamsVals params;
  params.SetJPEG_Scale(c.scale);
  params.SetWidth(160);
  params.SetHeight(120);
  TAbortFlag abort{false};
  TFailureReason reason;
  TProgressRec progress;
  progress.Aborting = &abort;
  progress.Reason = &reason;
  TPxBitmap bitmap;
  TPxMemStream stream(jpeg.data(), Int64(jpeg.size()));
  DecodeJpeg(stream, bitmap, params, progress, {});
  EXPECT_TRUE(abort.load());
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_NE(reason.Text().find("64250 x 64250"), std::string::npos) << reason.Text();
  EXPECT_NE(reason.Text().find("exceed"), std::string::npos) << reason.Text();
  // The parameters still tell what the file claims.
  EXPECT_EQ(params.OriginalWidth(), 64250);
  EXPECT_LT(PeakKilobytes() - peak_before, 256L * 1024);
}

INSTANTIATE_TEST_SUITE_P(Roads, JpegGiantClaim,
                         testing::Values(GiantCase{"progressive_full_size", true, ioJPEG_FULLSIZE},
                                         GiantCase{"progressive_thumbnail_scale", true, ioJPEG_AUTOCALC},
                                         GiantCase{"baseline_full_size", false, ioJPEG_FULLSIZE}),
                         [](const auto& info) { return std::string(info.param.name); });

// The browser's thumbnail road through the I/O object: a decode scaled to a small box.
TEST(JpegGiantClaim, ThumbnailLoadThroughTheImageObjectFailsWithTheReason) {
  bwtest::TempDir dir;
  const std::string path = dir.file("giant.jpg");
  bwtest::WriteFileBytes(path, ClaimingSide(true, 64250));
  TPxImageIO io;
  io.Params().SetJPEG_Scale(ioJPEG_AUTOCALC);
  io.Params().SetGetThumbnail(true);
  io.Params().SetWidth(160);
  io.Params().SetHeight(120);
  io.LoadFromFile(path);
  EXPECT_TRUE(io.Aborting());
  EXPECT_NE(io.LastFailureReason().find("exceed"), std::string::npos) << io.LastFailureReason();
}

// The budget leaves real photos alone, even the most compressible: a flat 15-megapixel
// picture, whose progressive coding spends little more than a bit on each block.
TEST(JpegGiantClaim, AFlatPhotoItsDataDescribesDecodes) {
  TPxBitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(4800, 3200, px24RGB));
  std::fill_n(bitmap.Bits(), bitmap.BitsSize(), Byte(128));
  for (const bool progressive : {false, true}) {
    TIOParamsVals params;
    params.SetJPEG_Progressive(progressive);
    params.SetJPEG_OptimalHuffman(true);
    const Bytes jpeg = jpegtest::Encode(bitmap, params);
    TIOParamsVals read;
    const jpegtest::DecodeResult d = jpegtest::Decode(jpeg, read);
    EXPECT_FALSE(d.aborted) << progressive << ", " << jpeg.size() << " bytes";
    EXPECT_EQ(d.bitmap.Width(), 4800) << progressive;
  }
}

}  // namespace
