// Photoshop files through the I/O object: loaded by content and by extension with a single
// layer's transparency, saved by extension, their parameters read without the pixels, and a
// damaged file's reason offered; PSD_LoadLayers, which asks for layers no view here can take,
// leaves the load as it is without it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "imageio/io/image_io.h"
#include "imageio/io/params_stream.h"
#include "imagebase/registry/file_types.h"
#include "tests/support/test_support.h"

namespace {

TEST(ImageIOPsd, LoadsSavesAndReadsParameters) {
  bwtest::TempDir dir;
  const std::string theirs = dir.file("layer.psd");
  // ImageMagick stores a transparent picture as one layer and the merged image.
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 40x20 xc:'rgb(10,200,30)' -alpha set -channel A "
                        "-fx 'i < 20 ? 1 : 0.25' +channel -density 150 -units PixelsPerInch " + bwtest::Quote(theirs))
                .exit_code, 0);
  TPxImageIO io;
  io.LoadFromFile(theirs);
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
  EXPECT_EQ(io.Params().FileType(), ftPSD);
  TPxBitmap& b = *io.PxBitmap();
  ASSERT_EQ(b.Width(), 40);
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(b.AlphaChannel().GetScanLine(5)[3], 255);
  EXPECT_NEAR(b.AlphaChannel().GetScanLine(5)[30], 64, 1);
  EXPECT_EQ(reinterpret_cast<const TRGB*>(b.GetScanLine(5))[3], (TRGB{30, 200, 10}));

  TPxImageIO params_only;
  params_only.ParamsFromFile(theirs);
  EXPECT_FALSE(params_only.Aborting());
  EXPECT_EQ(params_only.Params().FileType(), ftPSD);
  EXPECT_EQ(params_only.Params().Width(), 40);
  EXPECT_EQ(params_only.Params().Height(), 20);
  EXPECT_EQ(params_only.Params().DpiX(), 150);
  EXPECT_TRUE(params_only.PxBitmap()->IsEmpty());

  const std::string ours = dir.file("ours.psd");
  io.SaveToFile(ours);
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
  EXPECT_EQ(bwtest::Run("/usr/bin/identify -format '%w %h %[colorspace]' " + bwtest::Quote(ours)).out, "40 20 sRGB");
  TPxImageIO back;
  back.LoadFromFilePSD(ours);
  ASSERT_FALSE(back.Aborting()) << back.LastFailureReason();
  EXPECT_EQ(back.Params().DpiX(), 150);
  EXPECT_EQ(reinterpret_cast<const TRGB*>(back.PxBitmap()->GetScanLine(5))[3], (TRGB{30, 200, 10}));
  ASSERT_TRUE(back.PxBitmap()->HasAlphaChannel());
  EXPECT_NEAR(back.PxBitmap()->AlphaChannel().GetScanLine(5)[30], 64, 1);

  // Cut inside its image data: the load fails and says why.
  std::vector<uint8_t> bytes = bwtest::ReadFileBytes(ours);
  bytes.resize(bytes.size() - 50);
  const std::string cut = dir.file("cut.psd");
  bwtest::WriteFileBytes(cut, bytes);
  TPxImageIO damaged;
  damaged.LoadFromFile(cut);
  EXPECT_TRUE(damaged.Aborting());
  EXPECT_NE(damaged.LastFailureReason().find("PSD"), std::string::npos) << damaged.LastFailureReason();
}

// However PSD_LoadLayers is set, a load gives the picture it gives without it: the merged
// image, with a lone layer's transparency.
TEST(ImageIOPsd, LoadLayersStillGivesTheMergedImage) {
  bwtest::TempDir dir;
  struct File {
    const char* name;
    std::string convert;  // ImageMagick writes its first picture as the merged image
  };
  const File files[] = {
      {"one layer", "-size 40x20 xc:'rgb(10,200,30)' -alpha set -channel A -fx 'i < 20 ? 1 : 0.25' +channel"},
      {"two layers", "-size 40x20 xc:'rgb(10,200,30)' \\( -size 10x8 xc:blue -repage +5+3 \\) "
                     "\\( -size 6x6 xc:red -repage +20+10 \\)"},
  };
  struct Way {
    const char* name;
    std::function<void(TIOParamsVals&)> set;
  };
  const Way ways[] = {
      {"by name", [](TIOParamsVals& p) { p.SetProperty("PSD_LoadLayers", "1"); }},
      {"parameter record",
       [](TIOParamsVals& p) {
         TIOParamsVals asked;
         asked.SetPSD_LoadLayers(true);
         TMemoryStream record;
         SaveToStream(asked, record);
         record.SetPosition(0);
         LoadFromStream(p, record);
       }},
      {"API", [](TIOParamsVals& p) { p.SetPSD_LoadLayers(true); }},
  };
  for (const File& f : files) {
    const std::string file = dir.file(std::string(f.name) + ".psd");
    ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " " + f.convert + " " + bwtest::Quote(file)).exit_code, 0);
    TPxImageIO plain;
    plain.LoadFromFile(file);
    ASSERT_FALSE(plain.Aborting()) << f.name << ": " << plain.LastFailureReason();
    const TPxBitmap& want = *plain.PxBitmap();
    ASSERT_EQ(want.Width(), 40) << f.name;
    EXPECT_EQ(reinterpret_cast<const TRGB*>(want.GetScanLine(5))[7], (TRGB{30, 200, 10})) << f.name;
    for (const Way& way : ways) {
      TPxImageIO io;
      way.set(io.Params());
      ASSERT_TRUE(io.Params().PSD_LoadLayers()) << way.name;
      io.LoadFromFile(file);
      ASSERT_FALSE(io.Aborting()) << f.name << ", " << way.name << ": " << io.LastFailureReason();
      const TPxBitmap& got = *io.PxBitmap();
      ASSERT_EQ(got.Width(), want.Width()) << f.name << ", " << way.name;
      ASSERT_EQ(got.Height(), want.Height()) << f.name << ", " << way.name;
      ASSERT_EQ(got.HasAlphaChannel(), want.HasAlphaChannel()) << f.name << ", " << way.name;
      for (int y = 0; y < want.Height(); ++y) {
        ASSERT_EQ(std::memcmp(got.GetScanLine(y), want.GetScanLine(y), size_t(want.Width()) * 3), 0)
            << f.name << ", " << way.name << ", row " << y;
        if (want.HasAlphaChannel()) {
          ASSERT_EQ(std::memcmp(got.AlphaChannelIfAny()->GetScanLine(y), want.AlphaChannelIfAny()->GetScanLine(y),
                                size_t(want.Width())),
                    0)
              << f.name << ", " << way.name << ", alpha row " << y;
        }
      }
    }
  }
}

}  // namespace
