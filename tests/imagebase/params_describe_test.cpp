/*
 * Checks three results that the parameters object works out from its other fields: the display
 * text of the file type, the delay between frames in milliseconds, and the EXIF thumbnail. The
 * expected type text starts from the format registry, so a case states only what the type's own
 * settings add to it. The delay comes from a different field or tag for each file type, and the
 * thumbnail is resampled from the owner's image.
 */
#include <gtest/gtest.h>

#include <string>

#include "imagebase/registry/file_types.h"
#include "imagebase/params/params.h"
#include "imagebase/registry/registry.h"
#include "tests/imagebase/params_test_owner.h"

namespace {

// Builds the expected start of the text from the registered name and the first extension in
// capitals, so a list such as "jpg;jpeg" would give "(JPG)". An unregistered type gives an empty
// string.
std::string RegistryPrefix(Integer type) {
  const TPxFileFormatInfo* info = FindFormatByType(type);
  if (!info) return "";
  // Without a semicolon find returns npos, and substr then takes the whole list.
  std::string ext = info->Extensions.substr(0, info->Extensions.find(';'));
  for (char& c : ext) c = char(toupper(c));
  return info->FullName + " (" + ext + ")";
}

// The setup runs after the file type is set. It is a plain function pointer, so its lambdas cannot
// capture. The suffix brings its own leading space, because the prefix ends without one.
struct TypeTextCase {
  const char* name;
  Integer fileType;
  void (*setup)(TIOParamsVals&);
  const char* suffix;
};

class ParamsFileTypeStr : public ::testing::TestWithParam<TypeTextCase> {};

TEST_P(ParamsFileTypeStr, NameExtensionAndVariant) {
  const TypeTextCase& c = GetParam();
  TIOParamsVals p;
  p.SetFileType(c.fileType);
  c.setup(p);
  EXPECT_EQ(p.FileTypeStr(), RegistryPrefix(c.fileType) + c.suffix);
}

INSTANTIATE_TEST_SUITE_P(
    Types, ParamsFileTypeStr,
    ::testing::Values(
        TypeTextCase{"JpegYCbCr", ftJPEG, [](TIOParamsVals&) {}, " YCbCr"},
        TypeTextCase{"JpegRGB", ftJPEG, [](TIOParamsVals& p) { p.SetJPEG_ColorSpace(ioJPEG_RGB); }, ""},
        TypeTextCase{"TiffLZW", ftTIFF, [](TIOParamsVals& p) { p.SetTIFF_Compression(ioTIFF_LZW); }, " LZW"},
        TypeTextCase{"TiffUnknown", ftTIFF, [](TIOParamsVals& p) { p.SetTIFF_Compression(ioTIFF_UNKNOWN); }, ""},
        TypeTextCase{"GifInterlaced", ftGIF, [](TIOParamsVals& p) { p.SetGIF_Interlaced(true); }, " Interlaced"},
        TypeTextCase{"PngPlain", ftPNG, [](TIOParamsVals&) {}, ""},
        TypeTextCase{"PcxUncompressed", ftPCX, [](TIOParamsVals& p) { p.SetPCX_Compression(ioPCX_UNCOMPRESSED); }, " Uncompressed"},
        TypeTextCase{"BmpOs2", ftBMP, [](TIOParamsVals& p) { p.SetBMP_Version(ioBMP_BMOS2V2); }, " OS/2 v.2"},
        TypeTextCase{"Tga", ftTGA, [](TIOParamsVals&) {}, " Compressed"},
        TypeTextCase{"J2k", ftJ2K, [](TIOParamsVals& p) { p.SetJ2000_ColorSpace(ioJ2000_GRAYLEV); }, " Gray level"},
        TypeTextCase{"Raw", ftCameraRAW, [](TIOParamsVals& p) { p.SetRAW_Camera("Cam 1"); }, " (Cam 1)"},
        TypeTextCase{"Unknown", 0, [](TIOParamsVals&) {}, ""},
        // An enumeration byte beyond its values adds nothing rather than reading past a table.
        TypeTextCase{"BmpBadVersion", ftBMP, [](TIOParamsVals& p) { p.fBMP_Version = TIOBMPVersion(9); }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes "(JPG)" out by hand, so that a mistake in RegistryPrefix, shared by the cases above,
// would show here.
TEST(ParamsFileTypeStr, BaselineJpegReadsAsItsName) {
  TIOParamsVals p;
  p.SetFileType(ftJPEG);
  ASSERT_NE(FindFormatByType(ftJPEG), nullptr);
  EXPECT_EQ(p.FileTypeStr(), FindFormatByType(ftJPEG)->FullName + " (JPG) YCbCr");
}

// GIF delays count hundredths of a second, so 7 gives 70. The AVI and media delays are fractional
// milliseconds: 40.5 gives 40 and 41.5 gives 42, which neither cutting off nor rounding half up
// would give for both. A PNG has no delay, although the other types' fields are still set.
TEST(ParamsDelay, FrameDelayByFileType) {
  TIOParamsVals p;
  p.SetFileType(ftGIF);
  p.SetGIF_DelayTime(7);
  EXPECT_EQ(p.ImageDelayTime(), 70);
  p.SetFileType(ftAVI);
  p.SetAVI_FrameDelayTime(40.5);
  EXPECT_EQ(p.ImageDelayTime(), 40);
  p.SetFileType(ftOtherMedia);
  p.SetMEDIAFILE_FrameDelayTime(41.5);
  EXPECT_EQ(p.ImageDelayTime(), 42);
  p.SetFileType(ftPNG);
  EXPECT_EQ(p.ImageDelayTime(), 0);
}

// The first two texts are frame rates and the third is a time in milliseconds. A null text means
// that the tag is not added at all.
struct DicomDelayCase {
  const char* cine;
  const char* recommended;
  const char* frameTime;
  Integer delay;
};

class ParamsDicomDelay : public ::testing::TestWithParam<DicomDelayCase> {};

// The tags are tried in the order of the fields, and one that is zero, negative or unreadable is
// passed over. A rate of 30 gives 1000 / 30, cut to 33. With "x" and "-3" the frame time "66,7"
// decides: the comma is read as a decimal point and the result is cut to 66. If no tag helps, the
// delay is 0.
TEST_P(ParamsDicomDelay, FirstTagThatGivesADelayWins) {
  const DicomDelayCase& c = GetParam();
  TIOParamsVals p;
  p.SetFileType(ftDICOM);
  auto add = [&](Word g, Word e, const char* vr, const char* text) {
    if (text) p.DICOM_Tags().AddTag(g, e, vr, text, Integer(strlen(text)));
  };
  add(0x0018, 0x0040, "IS", c.cine);
  add(0x0008, 0x2144, "IS", c.recommended);
  add(0x0018, 0x1063, "DS", c.frameTime);
  EXPECT_EQ(p.ImageDelayTime(), c.delay);
}

INSTANTIATE_TEST_SUITE_P(Tags, ParamsDicomDelay,
                         ::testing::Values(DicomDelayCase{"30", nullptr, nullptr, 33},
                                           DicomDelayCase{"0", "25", nullptr, 40},
                                           DicomDelayCase{"x", "-3", "66,7", 66},
                                           DicomDelayCase{nullptr, nullptr, "12.9", 12},
                                           DicomDelayCase{nullptr, nullptr, "n/a", 0}));

TEST(ParamsThumbnail, ResampledFromTheOwnerImage) {
  TFakeParamsOwner owner;
  ASSERT_TRUE(owner.Bitmap.Allocate(320, 240, px24RGB));
  owner.Bitmap.Fill(RGBToColor(200, 100, 50));
  TIOParamsVals p(&owner);
  // A height of -1 keeps the proportions: 240 * 160 / 320 = 120.
  p.UpdateEXIFThumbnail(160, -1, rfTriangle);
  ASSERT_NE(p.EXIF_Bitmap(), nullptr);
  EXPECT_EQ(p.EXIF_Bitmap()->Width(), 160);
  EXPECT_EQ(p.EXIF_Bitmap()->Height(), 120);
  // The middle pixel, at 3 bytes each in the order blue, green, red. The image has one colour
  // throughout, so resampling must not change it.
  const Byte* px = p.EXIF_Bitmap()->GetScanLine(60) + 80 * 3;
  EXPECT_EQ(px[2], 200);
  EXPECT_EQ(px[1], 100);
  EXPECT_EQ(px[0], 50);
  // A width of 0 takes the image's own 320, and a height of -50 gives 50 instead of asking for
  // proportions.
  p.UpdateEXIFThumbnail(0, -50, rfTriangle);
  EXPECT_EQ(p.EXIF_Bitmap()->Width(), 320);
  EXPECT_EQ(p.EXIF_Bitmap()->Height(), 50);
}

// Covers both ways to lack an image: no owner, and an owner that returns a null bitmap.
TEST(ParamsThumbnail, WithoutAnImageNothingHappens) {
  TIOParamsVals orphan;
  orphan.UpdateEXIFThumbnail(160, -1, rfTriangle);
  EXPECT_EQ(orphan.EXIF_Bitmap(), nullptr);
  TFakeParamsOwner owner;
  owner.HasBitmap = false;
  TIOParamsVals p(&owner);
  p.UpdateEXIFThumbnail(160, -1, rfTriangle);
  EXPECT_EQ(p.EXIF_Bitmap(), nullptr);
}

}  // namespace
