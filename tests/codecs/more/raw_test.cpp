// Camera RAW: synthesised DNG files through the built-in reader and through the RAW plug-in,
// against LibRaw's own dcraw_emu; the EXIF thumbnail road; half size; the CRW heap.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "codecs/more/raw/raw.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "imageio/io/image_io.h"
#include "imageio/plugins/format_plugins.h"
#include "imagebase/registry/file_types.h"
#include "tests/codecs/more/codec_harness.h"
#include "tests/support/crw_file.h"
#include "tests/support/dng_file.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Bytes;

struct TRawRoad {
  const char* name;
  bool plugin;
};
const TRawRoad kRoads[] = {{"built-in", false}, {"plug-in", true}};

Bytes SmallJpeg(int width, int height) {
  TPxBitmap b(width, height, px24RGB);
  b.Fill(RGBToColor(10, 200, 30));
  TIOParamsVals params;
  bwtest::ProgressProbe probe;
  TMemoryStream out;
  EncodeJpeg(out, b, params, probe.rec);
  return Bytes(out.Memory(), out.Memory() + out.Size());
}

class CameraRaw : public testing::Test {
 protected:
  void TearDown() override { UnloadFormatPlugins(); }

  // Reads the file by its name through the chosen road, as the program does.
  void Load(TPxImageIO& io, const std::string& path, bool plugin) {
    if (plugin) {
      ASSERT_EQ(LoadFormatPlugin(BW_DCRAWLIB), ftFirstPlugin);
      io.LoadFromFile(path);
    } else {
      io.LoadFromFileFormat(path, ftCameraRAW);
    }
  }

  std::string WriteDng(const bwtest::DngPicture& picture = {}) {
    const std::string path = dir.file("photo.dng");
    bwtest::WriteFileBytes(path, bwtest::MakeDng(picture));
    return path;
  }

  bwtest::TempDir dir;
};

// With gamma 1 the tone table is one factor for the whole image: every unclipped sample is
// the reference decoder's linear output times that factor.
TEST_F(CameraRaw, BothRoadsAgreeWithTheReferenceDecoderUpToTheToneTable) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"dcraw_emu"}));
  struct TFile {
    const char* name;
    Bytes bytes;
    const char* camera;
  };
  // Tall enough that the rows are developed in several bands at once.
  const TFile files[] = {
      {"photo.dng", bwtest::MakeDng({.width = 200, .height = 300}), "Brackwater Test Sensor"},
      {"photo.crw", bwtest::MakeCrw({.width = 256, .height = 192}), "Canon PowerShot Test"},
  };
  for (const TFile& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = dir.file(file.name);
    bwtest::WriteFileBytes(path, file.bytes);
    const std::string reference = dir.file("reference.tiff");
    const auto run = bwtest::Run("dcraw_emu -4 -T -q 0 -o 1 -t 0 -Z " + bwtest::Quote(reference) + " " + bwtest::Quote(path), true);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    TPxImageIO ref;
    ref.Params().IsNativePixelFormat = true;
    ref.LoadFromFileFormat(reference, ftTIFF);
    ASSERT_FALSE(ref.Aborting()) << ref.LastFailureReason();
    ASSERT_EQ(ref.PxBitmap()->PixelFormat(), px48RGB);

    std::vector<std::vector<Word>> outputs;
    for (const TRawRoad& road : kRoads) {
      SCOPED_TRACE(road.name);
      TPxImageIO io;
      io.Params().IsNativePixelFormat = true;
      io.Params().SetRAW_Gamma(1.0);
      Load(io, path, road.plugin);
      UnloadFormatPlugins();
      ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
      const TPxBitmap& ours = *io.PxBitmap();
      ASSERT_EQ(ours.PixelFormat(), px48RGB);
      ASSERT_EQ(ours.Width(), ref.PxBitmap()->Width());
      ASSERT_EQ(ours.Height(), ref.PxBitmap()->Height());
      EXPECT_EQ(io.Params().RAW_Camera().rfind(file.camera, 0), 0u) << io.Params().RAW_Camera();
      double sum_ours = 0, sum_ref = 0;
      std::vector<Word> samples;
      for (int y = 0; y < ours.Height(); ++y) {
        const Word* a = reinterpret_cast<const Word*>(ours.GetScanLine(y));
        const Word* b = reinterpret_cast<const Word*>(ref.PxBitmap()->GetScanLine(y));
        for (int i = 0; i < ours.Width() * 3; ++i) {
          samples.push_back(a[i]);
          if (a[i] < 65535) {
            sum_ours += a[i];
            sum_ref += b[i];
          }
        }
      }
      ASSERT_GT(sum_ref, 0);
      const double k = sum_ours / sum_ref;
      double worst = 0;
      for (int y = 0; y < ours.Height(); ++y) {
        const Word* a = reinterpret_cast<const Word*>(ours.GetScanLine(y));
        const Word* b = reinterpret_cast<const Word*>(ref.PxBitmap()->GetScanLine(y));
        for (int i = 0; i < ours.Width() * 3; ++i)
          if (a[i] < 65535) worst = std::max(worst, std::abs(a[i] - k * b[i]));
      }
      EXPECT_LE(worst, 0.005 * 65535) << "factor " << k;
      outputs.push_back(std::move(samples));
    }
    EXPECT_EQ(outputs[0], outputs[1]) << "the roads develop alike";
  }
}

TEST_F(CameraRaw, PixelFormatAndHalfSizeGiveTheirSizes) {
  struct TCase {
    bool native, half;
    TPxPixelFormat format;
    int width, height, bits;
  };
  const TCase cases[] = {
      {false, false, px24RGB, 66, 50, 8},
      {true, false, px48RGB, 66, 50, 16},
      {false, true, px24RGB, 33, 25, 8},
  };
  const std::string path = WriteDng({.width = 66, .height = 50});
  for (const TRawRoad& road : kRoads)
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(road.name) + (c.native ? " native" : "") + (c.half ? " half" : ""));
      TPxImageIO io;
      io.Params().IsNativePixelFormat = c.native;
      io.Params().SetRAW_HalfSize(c.half);
      Load(io, path, road.plugin);
      UnloadFormatPlugins();
      ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
      EXPECT_EQ(io.PxBitmap()->PixelFormat(), c.format);
      EXPECT_EQ(io.PxBitmap()->Width(), c.width);
      EXPECT_EQ(io.PxBitmap()->Height(), c.height);
      EXPECT_EQ(io.Params().Width(), c.width);
      EXPECT_EQ(io.Params().BitsPerSample(), c.bits);
      EXPECT_EQ(io.Params().SamplesPerPixel(), 3);
      // Not a black picture: the sensor's gradients came through.
      const Byte* mid = io.PxBitmap()->GetScanLine(c.height / 2);
      EXPECT_GT(*std::max_element(mid, mid + io.PxBitmap()->RowLen()), 0);
    }
}

// The thumbnail the file's EXIF structure holds comes back as it is, without a decode (which
// would give the sensor's 64 x 48).
TEST_F(CameraRaw, TheExifThumbnailRoadReturnsTheThumbnail) {
  const std::string path = WriteDng();
  for (const TRawRoad& road : kRoads) {
    SCOPED_TRACE(road.name);
    TPxImageIO io;
    io.Params().SetGetThumbnail(true);
    Load(io, path, road.plugin);
    UnloadFormatPlugins();
    ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
    const TPxBitmap& b = *io.PxBitmap();
    ASSERT_EQ(b.Width(), 16);
    ASSERT_EQ(b.Height(), 12);
    uint8_t rgb[3];
    bwtest::DngThumbPixel(5, 7, rgb);
    const TRGB& px = reinterpret_cast<const TRGB*>(b.GetScanLine(7))[5];
    EXPECT_EQ(px, (TRGB{rgb[2], rgb[1], rgb[0]}));
  }
}

// A file the decoders know no RAW image in (a curve they cannot read a page past its end)
// still gives the plug-in's host the thumbnail its EXIF structure holds: the metadata the
// host reads stand whatever the plug-in found, though its parameters read fails.
TEST_F(CameraRaw, AFileThePluginRefusesStillGivesItsExifThumbnail) {
  const std::string path = WriteDng({.curve_past_end = 4096});
  TPxImageIO io;
  io.Params().SetGetThumbnail(true);
  Load(io, path, true);
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
  EXPECT_EQ(io.PxBitmap()->Width(), 16);
  EXPECT_EQ(io.PxBitmap()->Height(), 12);
  TPxImageIO params;
  params.ParamsFromFileFormat(path, ftFirstPlugin);
  EXPECT_TRUE(params.Aborting());
  EXPECT_EQ(params.LastFailureReason(), "the plug-in delivered no image");
}

// A thumbnail the EXIF reader passes over (all black): the RAW plug-in is asked for the
// preview the file carries instead, where the built-in reader decodes the sensor.
TEST_F(CameraRaw, WithoutAnExifThumbnailThePluginDeliversTheFilesPreview) {
  const std::string path = WriteDng({.black_thumb = true});
  for (const TRawRoad& road : kRoads) {
    SCOPED_TRACE(road.name);
    TPxImageIO io;
    io.Params().SetGetThumbnail(true);
    io.Params().SetRAW_ExtraParams("kept");
    Load(io, path, road.plugin);
    UnloadFormatPlugins();
    ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
    EXPECT_EQ(io.PxBitmap()->Width(), road.plugin ? 16 : 64);
    EXPECT_EQ(io.PxBitmap()->Height(), road.plugin ? 12 : 48);
    EXPECT_EQ(io.Params().RAW_ExtraParams(), "kept");
  }
}

std::array<double, 3> ChannelMeans(const TPxBitmap& b) {
  std::array<double, 3> sum{};
  for (int y = 0; y < b.Height(); ++y) {
    const Byte* p = b.GetScanLine(y);
    for (int x = 0; x < b.Width(); ++x, p += 3)
      for (size_t c = 0; c < 3; ++c) sum[c] += p[2 - c];
  }
  for (double& s : sum) s /= double(b.Width()) * b.Height();
  return sum;
}

// Asked to follow the camera's colours, a picture developed too dark takes the thumbnail's
// per channel; a file without a usable thumbnail is developed as without the option.
TEST_F(CameraRaw, AutoAdjustedColoursFollowTheThumbnail) {
  struct TCase {
    const char* what;
    bool black_thumb;
  };
  const TCase cases[] = {{"with a thumbnail", false}, {"without one", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteDng({.black_thumb = c.black_thumb});
    TPxImageIO plain, adjusted;
    plain.Params().SetRAW_Bright(0.3);
    adjusted.Params().SetRAW_Bright(0.3);
    adjusted.Params().SetRAW_AutoAdjustColors(true);
    Load(plain, path, false);
    Load(adjusted, path, false);
    ASSERT_FALSE(plain.Aborting()) << plain.LastFailureReason();
    ASSERT_FALSE(adjusted.Aborting()) << adjusted.LastFailureReason();
    const TPxBitmap& a = *plain.PxBitmap();
    const TPxBitmap& b = *adjusted.PxBitmap();
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    if (c.black_thumb) {
      for (int y = 0; y < a.Height(); ++y)
        ASSERT_EQ(std::memcmp(a.GetScanLine(y), b.GetScanLine(y), size_t(a.RowLen())), 0) << "row " << y;
      continue;
    }
    ASSERT_NE(adjusted.Params().EXIF_Bitmap(), nullptr);
    const auto want = ChannelMeans(*adjusted.Params().EXIF_Bitmap());
    const auto before = ChannelMeans(a), after = ChannelMeans(b);
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE("channel " + std::to_string(i));
      EXPECT_GT(want[i] - before[i], 10) << "the plain decode is darker than the thumbnail";
      EXPECT_NEAR(after[i], want[i], 4.0);
    }
  }
}

// The red and blue scales brighten their channel on both roads; a scale that takes the
// sensor's values beyond any integer (a damaged file's white balance does the same)
// saturates the channel instead of turning it black.
TEST_F(CameraRaw, TheRedAndBlueScalesBrightenTheirChannel) {
  const std::string path = WriteDng();
  std::array<double, 3> plain{};
  {
    TPxImageIO io;
    Load(io, path, false);
    ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
    plain = ChannelMeans(*io.PxBitmap());
  }
  struct TCase {
    const char* what;
    double red, blue;
    size_t channel;  // red, green, blue
    double at_least;
  };
  const TCase cases[] = {
      {"red twice", 2.0, 1.0, 0, plain[0] * 1.3},
      {"blue twice", 1.0, 2.0, 2, plain[2] * 1.3},
      {"red beyond any integer", 1e7, 1.0, 0, 200},
      {"blue beyond any integer", 1.0, 1e7, 2, 200},
  };
  for (const TRawRoad& road : kRoads)
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(road.name) + ", " + c.what);
      TPxImageIO io;
      io.Params().SetRAW_RedScale(c.red);
      io.Params().SetRAW_BlueScale(c.blue);
      Load(io, path, road.plugin);
      UnloadFormatPlugins();
      ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
      const auto means = ChannelMeans(*io.PxBitmap());
      EXPECT_GE(means[c.channel], c.at_least) << means[0] << " " << means[1] << " " << means[2];
    }
}

// A file whose sensor data end before their stated length (a file cut short) fails on both
// roads, the built-in reader saying so rather than passing on the decoders' bare input error.
TEST_F(CameraRaw, SensorDataCutShortFailSayingSo) {
  struct TCase {
    const char* what;
    int missing;
    bool fails;
  };
  const TCase cases[] = {{"whole", 0, false}, {"half missing", 30000, true}, {"the last rows missing", 2000, true}};
  for (const TCase& c : cases)
    for (const TRawRoad& road : kRoads) {
      SCOPED_TRACE(std::string(c.what) + ", " + road.name);
      const std::string path = WriteDng({.width = 200, .height = 150, .sensor_bytes_missing = c.missing});
      TPxImageIO io;
      Load(io, path, road.plugin);
      UnloadFormatPlugins();
      EXPECT_EQ(io.Aborting(), c.fails) << io.LastFailureReason();
      if (c.fails && !road.plugin) {
        EXPECT_NE(io.LastFailureReason().find("cut short"), std::string::npos) << io.LastFailureReason();
      }
    }
}

TEST_F(CameraRaw, AStreamTheDecodersRejectIsNoRawAndFailsWithAReason) {
  const Bytes junk(4096, 0x5A);
  TPxMemStream stream(junk.data(), Int64(junk.size()));
  EXPECT_FALSE(IsCameraRawStream(stream));
  EXPECT_EQ(stream.Position(), 0);
  bwtest::ProgressProbe probe;
  TFailureReason reason;
  probe.rec.Reason = &reason;
  TIOParamsVals params;
  TPxBitmap bitmap;
  DecodeCameraRaw(stream, bitmap, params, probe.rec, false);
  EXPECT_TRUE(probe.Aborted());
  EXPECT_NE(reason.Text().find("camera RAW"), std::string::npos) << reason.Text();
  EXPECT_TRUE(bitmap.IsEmpty());
}

// A value that lies far past the file's end (a curve of 9 values a megabyte beyond it):
// LibRaw's own file input reaches that position and skips the value, so raw-identify reads
// the file. Ours does the same on every road: its content test, the parameters, the picture.
TEST_F(CameraRaw, AValueFarPastTheEndIsSkippedAsRawIdentifySkipsIt) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"raw-identify"}));
  const std::string path = WriteDng({.width = 64, .height = 48, .curve_past_end = 1 << 20});
  const auto reference = bwtest::Run("raw-identify " + bwtest::Quote(path), true);
  ASSERT_EQ(reference.exit_code, 0) << reference.out;
  ASSERT_NE(reference.out.find("is a Brackwater Test Sensor image"), std::string::npos) << reference.out;

  TMemoryStream stream;
  stream.LoadFromFile(path);
  EXPECT_TRUE(IsCameraRawStream(stream));
  for (const TRawRoad& road : kRoads) {
    SCOPED_TRACE(road.name);
    if (road.plugin) ASSERT_EQ(LoadFormatPlugin(BW_DCRAWLIB), ftFirstPlugin);
    TPxImageIO params;
    if (road.plugin) params.ParamsFromFile(path);
    else params.ParamsFromFileFormat(path, ftCameraRAW);
    EXPECT_FALSE(params.Aborting()) << params.LastFailureReason();
    EXPECT_EQ(params.Params().RAW_Camera().rfind("Brackwater Test Sensor", 0), 0u) << params.Params().RAW_Camera();
    EXPECT_EQ(params.Params().Width(), 64);
    TPxImageIO io;
    if (road.plugin) io.LoadFromFile(path);
    else io.LoadFromFileFormat(path, ftCameraRAW);
    UnloadFormatPlugins();
    EXPECT_FALSE(io.Aborting()) << io.LastFailureReason();
    EXPECT_EQ(io.PxBitmap()->Width(), 64);
    EXPECT_EQ(io.PxBitmap()->Height(), 48);
  }
}

// --- The CRW heap ---------------------------------------------------------------------------


bwtest::CiffHeap CameraHeap(bool with_loop) {
  using bwtest::CiffTexts;
  bwtest::CiffHeap texts{{{0x080A, CiffTexts("Canon", "Canon EOS Test")}, {0x0805, CiffTexts("A heap of our own")}}};
  bwtest::CiffHeap images{{{0x1810, {0x40, 1, 0, 0, 0xF0, 0, 0, 0}},
                {0x102A, {1, 0, 2, 0, 3, 0}},
                {0x2007, SmallJpeg(40, 30)},
                {0x2008, SmallJpeg(8, 6)}}};
  if (with_loop) images.entries.push_back({0x300A, {}, true});
  return bwtest::CiffHeap{{{0x300A, texts.Build()}, {0x300B, images.Build()}}};
}

TEST_F(CameraRaw, TheCrwHeapGivesTheCameraTextsTheMakerNoteAndTheJpegs) {
  for (bool with_loop : {false, true}) {
    SCOPED_TRACE(with_loop ? "with a heap that points at itself" : "plain");
    const Bytes file = bwtest::CiffFile(CameraHeap(with_loop));
    TPxMemStream stream(file.data(), Int64(file.size()));
    TIOParamsVals params;
    ReadCrwExif(stream, params);
    EXPECT_EQ(params.EXIF_Make(), "Canon");
    EXPECT_EQ(params.EXIF_Model(), "Canon EOS Test");
    EXPECT_EQ(params.EXIF_ImageDescription(), "A heap of our own");
    EXPECT_EQ(params.EXIF_ExifImageWidth(), 320);
    EXPECT_EQ(params.EXIF_ExifImageHeight(), 240);
    EXPECT_EQ(params.EXIF_MakerNote().GetIntegerArray(4), (std::vector<Cardinal>{1, 2, 3}));
    ASSERT_NE(params.EXIF_Bitmap(), nullptr);
    EXPECT_EQ(params.EXIF_Bitmap()->Width(), 8) << "the smallest JPEG is the thumbnail";

    TPxBitmap large;
    ExtractCrwJpeg(large, stream);
    EXPECT_EQ(large.Width(), 40) << "the largest JPEG is the photo";
    EXPECT_EQ(large.Height(), 30);
  }
}

// A CRW file the decoders identify and decode: its heap gives the EXIF texts and the smallest
// JPEG as the thumbnail on both roads, the thumbnail road gives that JPEG without a decode,
// and the largest JPEG is the photo stored beside the sensor data.
TEST_F(CameraRaw, ACrwFileGivesItsHeapsTextsAndJpegsOnBothRoads) {
  const Bytes crw = bwtest::MakeCrw({.width = 128, .height = 64, .preview_jpeg = SmallJpeg(40, 30),
                                     .thumbnail_jpeg = SmallJpeg(8, 6)});
  const std::string path = dir.file("photo.crw");
  bwtest::WriteFileBytes(path, crw);
  struct TCase {
    bool thumbnail;
    int width, height;
  };
  const TCase cases[] = {{false, 128, 64}, {true, 8, 6}};
  for (const TRawRoad& road : kRoads)
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(road.name) + (c.thumbnail ? ", thumbnail" : ""));
      TPxImageIO io;
      io.Params().SetGetThumbnail(c.thumbnail);
      Load(io, path, road.plugin);
      UnloadFormatPlugins();
      ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
      EXPECT_EQ(io.PxBitmap()->Width(), c.width);
      EXPECT_EQ(io.PxBitmap()->Height(), c.height);
      EXPECT_EQ(io.Params().EXIF_Make(), "Canon");
      EXPECT_EQ(io.Params().EXIF_Model(), "Canon PowerShot Test");
      ASSERT_NE(io.Params().EXIF_Bitmap(), nullptr);
      EXPECT_EQ(io.Params().EXIF_Bitmap()->Width(), 8);
    }
  TPxMemStream stream(crw.data(), Int64(crw.size()));
  EXPECT_TRUE(IsCameraRawStream(stream));
  TPxBitmap large;
  ExtractCrwJpeg(large, stream);
  EXPECT_EQ(large.Width(), 40);
  EXPECT_EQ(large.Height(), 30);
}

// --- Fuji's rotated layout -------------------------------------------------------------------

// A first row without a lit pixel leaves nothing to rebuild from; otherwise the output is
// 2N x H with column 0 and the last row filled from their neighbours.
TEST(FujiLayout, IsRebuiltWithEveryPixelWrittenAndABlackFirstRowIsLeftAlone) {
  struct TCase {
    const char* what;
    TPxPixelFormat format;
    int leading_black;  // in row 0
    bool rebuilt;
    int width, height;
  };
  const TCase cases[] = {
      {"24-bit", px24RGB, 2, true, 2 * 11, 2 * 12 - 4 - 4},
      {"48-bit", px48RGB, 2, true, 2 * 11, 2 * 12 - 4 - 4},
      {"all-black first row", px24RGB, 12, false, 12, 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TPxBitmap b(12, 10, c.format);
    b.Fill(RGBToColor(90, 120, 150));
    for (int x = 0; x < c.leading_black; ++x)
      std::memset(b.GetScanLine(0) + x * b.BitCount() / 8, 0, size_t(b.BitCount() / 8));
    const bool rebuilt = c.format == px48RGB ? UnrotateFuji48(b) : UnrotateFuji24(b);
    EXPECT_EQ(rebuilt, c.rebuilt);
    ASSERT_EQ(b.Width(), c.width);
    ASSERT_EQ(b.Height(), c.height);
    if (!rebuilt) continue;
    const int bytes = b.BitCount() / 8;
    for (int y = 0; y < b.Height(); ++y)
      EXPECT_EQ(std::memcmp(b.GetScanLine(y), b.GetScanLine(y) + bytes, size_t(bytes)), 0) << "column 0, row " << y;
    EXPECT_EQ(std::memcmp(b.GetScanLine(b.Height() - 1), b.GetScanLine(b.Height() - 2), size_t(b.RowLen())), 0);
  }
}

}  // namespace
