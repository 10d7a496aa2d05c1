// A photo decoded in bands side by side ends exactly as the ordinary decode ends: the same
// samples (the djpeg comparisons run in both ways), and for a damaged file the same abort
// flag, warnings and rows, because a band that meets anything unusual hands the whole image
// back to the ordinary road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "codecs/photo/jpeg/jpeg_banded_rows.h"
#include "tests/codecs/photo/jpeg_test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

class JpegBands : public ::testing::Test {
 protected:
  void TearDown() override { SetJpegDecodeBands(-1); }
};

Bytes Photo(int width, int height) {
  TPxBitmap bitmap = jpegtest::FromPnm(jpegtest::TestPicture(width, height));
  TIOParamsVals params;
  params.SetJPEG_Quality(90);
  return jpegtest::Encode(bitmap, params);
}

bool SamePixels(const TPxBitmap& a, const TPxBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.GetScanLine(y), b.GetScanLine(y), size_t(PixelFormatRowLen(a.PixelFormat(), a.Width()))) != 0)
      return false;
  return true;
}

TEST_F(JpegBands, ADamagedFileEndsAsTheOrdinaryDecodeEndsIt) {
  const Bytes photo = Photo(640, 480);
  Bytes corrupt_late = photo;
  for (size_t i = corrupt_late.size() * 3 / 4; i < corrupt_late.size() * 3 / 4 + 60; i += 5) corrupt_late[i] ^= 0x5A;
  Bytes corrupt_early = photo;
  for (size_t i = corrupt_early.size() / 5; i < corrupt_early.size() / 5 + 60; i += 5) corrupt_early[i] ^= 0xA5;
  Bytes no_end = photo;
  no_end.resize(no_end.size() - 2);  // the end-of-image marker
  const struct {
    const char* name;
    Bytes data;
    bool damaged;  // the ordinary decode warns or aborts
  } cases[] = {
      {"whole", photo, false},
      {"cutInTheLastBand", Bytes(photo.begin(), photo.begin() + long(photo.size() * 9 / 10)), true},
      {"cutInTheFirstBand", Bytes(photo.begin(), photo.begin() + long(photo.size() / 4)), true},
      {"corruptLate", corrupt_late, true},
      {"corruptEarly", corrupt_early, true},
      // The ordinary road takes a missing end marker silently; the bands' own reading of
      // the data does not, and hands the image back.
      {"noEndMarker", no_end, false},
  };
  for (const auto& c : cases) {
    TIOParamsVals ordinary_params, banded_params;
    SetJpegDecodeBands(0);
    const jpegtest::DecodeResult ordinary = jpegtest::Decode(c.data, ordinary_params);
    SetJpegDecodeBands(4);
    const Integer banded_before = JpegBandedDecodes();
    const jpegtest::DecodeResult banded = jpegtest::Decode(c.data, banded_params);
    EXPECT_EQ(banded.aborted, ordinary.aborted) << c.name;
    EXPECT_EQ(banded.rows, ordinary.rows) << c.name;
    EXPECT_EQ(banded_params.JPEG_WarningTot(), ordinary_params.JPEG_WarningTot()) << c.name;
    EXPECT_EQ(banded_params.JPEG_WarningCode(), ordinary_params.JPEG_WarningCode()) << c.name;
    EXPECT_TRUE(SamePixels(banded.bitmap, ordinary.bitmap)) << c.name;
    // Only the whole file ends by bands; every other one went the ordinary way.
    EXPECT_EQ(JpegBandedDecodes() - banded_before, c.data == photo ? 1 : 0) << c.name;
    EXPECT_EQ(ordinary_params.JPEG_WarningTot() > 0 || ordinary.aborted, c.damaged) << c.name;
  }
}

// However many bands, each ends on its own rows and the last reads the image to its end.
TEST_F(JpegBands, EveryNumberOfBandsGivesTheOrdinaryPixels) {
  const Bytes photo = Photo(320, 1200);
  TIOParamsVals params;
  SetJpegDecodeBands(0);
  const jpegtest::DecodeResult ordinary = jpegtest::Decode(photo, params);
  ASSERT_FALSE(ordinary.aborted);
  for (const int bands : {2, 3, 4, 5, 8}) {
    SetJpegDecodeBands(bands);
    const Integer banded_before = JpegBandedDecodes();
    const jpegtest::DecodeResult banded = jpegtest::Decode(photo, params);
    EXPECT_EQ(JpegBandedDecodes() - banded_before, 1) << bands << " bands";
    EXPECT_FALSE(banded.aborted) << bands << " bands";
    EXPECT_TRUE(SamePixels(banded.bitmap, ordinary.bitmap)) << bands << " bands";
  }
}

// A decode in four bands from memory, each percentage handed to OnProgress with the abort
// flag it may set; answers the rows read and where the stream was left.
struct TBandedRun {
  Integer rows = 0;
  bool aborted = false;
  Int64 position = 0;
  Integer banded = 0;  // decodes that ended by bands
};
TBandedRun DecodeInBandsWithProgress(const Bytes& photo, const std::function<void(Integer, TAbortFlag&)>& OnProgress) {
  TMemoryStream stream;
  stream.Write(photo.data(), Int64(photo.size()));
  stream.SetPosition(0);
  TIOParamsVals params;
  TPxBitmap bitmap;
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  progress.fOnProgress = [&](void*, Integer per) { OnProgress(per, abort); };
  SetJpegDecodeBands(4);
  const Integer banded_before = JpegBandedDecodes();
  TBandedRun run;
  run.rows = DecodeJpeg(stream, bitmap, params, progress, {});
  run.aborted = progress.Aborted();
  run.position = stream.Position();
  run.banded = JpegBandedDecodes() - banded_before;
  return run;
}

TEST_F(JpegBands, ProgressRisesOncePerPercentageToAHundred) {
  const Bytes photo = Photo(320, 1200);
  std::vector<Integer> seen;
  const TBandedRun run = DecodeInBandsWithProgress(photo, [&](Integer per, TAbortFlag&) { seen.push_back(per); });
  EXPECT_EQ(run.rows, 1200);
  EXPECT_EQ(run.banded, 1);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
  // The stream stands after the image, where the ordinary decode leaves it too.
  EXPECT_EQ(run.position, Int64(photo.size()));
}

TEST_F(JpegBands, AnAbortedDecodeStopsWithoutRows) {
  const TBandedRun run = DecodeInBandsWithProgress(Photo(320, 1200), [](Integer per, TAbortFlag& abort) {
    if (per >= 10) abort = true;
  });
  EXPECT_LT(run.rows, 1200);
  EXPECT_TRUE(run.aborted);
  EXPECT_EQ(run.banded, 0);
}

}  // namespace
