// The TIFF reader's parameters: what each directory entry becomes in the parameters object,
// the walk over pages and sub-images, and the failures of the directory stage. Files are
// built entry by entry, so each case holds exactly the tags it is about.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/photo/tiff/tiff.h"
#include "imagebase/params/params.h"
#include "platform/pximage/global_settings.h"
#include "tests/support/annotation_fixtures.h"
#include "tests/support/tiff_builder.h"

namespace {

using bwtest::TiffBuilder;
using Dir = TiffBuilder::Directory;

struct ReadResult {
  bool aborted = false;
  Integer pages = -1;
  std::string reason;
};

struct ReadOptions {
  bool exif_from_base = false;
  bool thumbnail = false;
  bool relative = true;
  Int64 at = 0;  // where the TIFF starts inside the stream
};

ReadResult ReadParams(const std::vector<uint8_t>& tiff, TIOParamsVals& p, ReadOptions o = {}) {
  std::vector<uint8_t> file(size_t(o.at), 0xEE);
  file.insert(file.end(), tiff.begin(), tiff.end());
  TMemoryStream stream;
  stream.WriteBuffer(file.data(), Int64(file.size()));
  stream.SetPosition(o.at);
  TAbortFlag abort{false};
  TFailureReason reason;
  TProgressRec progress;
  progress.Aborting = &abort;
  progress.Reason = &reason;
  std::unique_ptr<TPxMask> mask;
  ReadResult r;
  DecodeTiff(nullptr, stream, r.pages, &p, progress, mask, {.Preview = true, .RelativeOffsets = o.relative, .IgnoreAlpha = true, .IsThumbnail = o.thumbnail, .ExifOffsetsFromBase = o.exif_from_base});
  r.aborted = abort;
  r.reason = reason.Text();
  return r;
}

// A page with the tags every readable page needs.
Dir& BasicPage(TiffBuilder& b, uint32_t width = 4, uint32_t height = 3) {
  return b.Page().Long(256, width).Long(257, height).Short(258, 8).Short(262, 1).Long(273, 8).Long(279, 12);
}

class TiffReaderParams : public ::testing::TestWithParam<bool> {
 protected:
  bool big_endian() const { return GetParam(); }
};

TEST_P(TiffReaderParams, ResolutionInInchesWhateverTheUnit) {
  struct Case {
    int64_t num, den;  // den 0: no XResolution tag
    uint32_t unit;     // 0: no unit tag (inches)
    Integer dpi;
    Double exif;
  };
  const Integer def = PxGlobalSettings().DefaultDPIX;
  const Case cases[] = {
      {300, 1, 2, 300, 300},
      {11811, 100, 3, 300, 299.9994},
      {0, 0, 0, def, Double(def)},
      {72, 1, 0, 72, 72},
      {1, 3, 2, def, 1.0 / 3},  // too small to be a resolution: the default DPI
  };
  for (const Case& c : cases) {
    TiffBuilder b(big_endian());
    Dir& d = BasicPage(b);
    if (c.den) d.Rational(282, c.num, c.den).Rational(283, c.num, c.den);
    if (c.unit) d.Short(296, c.unit);
    TIOParamsVals p;
    ASSERT_FALSE(ReadParams(b.Build(), p).aborted);
    EXPECT_EQ(p.DpiX(), c.dpi) << c.num << "/" << c.den;
    EXPECT_EQ(p.DpiY(), c.dpi) << c.num << "/" << c.den;
    EXPECT_NEAR(p.EXIF_XResolution(), c.exif, 1e-9) << c.num << "/" << c.den;
    EXPECT_EQ(p.EXIF_ResolutionUnit(), c.unit ? Integer(c.unit) : 2);
  }
}

TEST_P(TiffReaderParams, PositionIsTruncatedInInches) {
  TiffBuilder b(big_endian());
  BasicPage(b).Short(296, 3).Rational(286, 2, 1).Rational(287, 10, 4);
  TIOParamsVals p;
  ReadParams(b.Build(), p);
  EXPECT_EQ(p.TIFF_XPos(), 5);  // 2 cm = 5.08 inches
  EXPECT_EQ(p.TIFF_YPos(), 6);  // 2.5 cm = 6.35 inches
}

TEST_P(TiffReaderParams, PagesAndPageIndex) {
  TiffBuilder b(big_endian());
  BasicPage(b, 4, 3);
  BasicPage(b, 7, 5);
  const auto file = b.Build();

  TIOParamsVals second;
  second.SetTIFF_ImageIndex(1);
  ReadResult r = ReadParams(file, second);
  EXPECT_FALSE(r.aborted);
  EXPECT_EQ(r.pages, 2);
  EXPECT_EQ(second.Width(), 7);
  EXPECT_EQ(second.TIFF_ImageCount(), 2);
  EXPECT_EQ(second.ImageCount(), 2);

  // An index past the last page names no picture: the read fails, says so, counts the pages
  // and leaves the parameters alone.
  TIOParamsVals past;
  past.SetTIFF_ImageIndex(3);
  past.SetWidth(99);
  r = ReadParams(file, past);
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(r.reason, "TIFF: the file holds 2 page(s); there is no page of index 3");
  EXPECT_EQ(r.pages, 2);
  EXPECT_EQ(past.Width(), 99);
}

TEST_P(TiffReaderParams, DirectoryStageFailures) {
  struct Case {
    const char* name;
    Integer pages;
    const char* reason;  // empty: no failure
  };
  // Each builder makes one file of the table.
  std::vector<std::pair<Case, std::vector<uint8_t>>> files;
  {
    TiffBuilder b(big_endian());
    b.Page().Long(256, 4).Long(257, 3).Shorts(258, {8, 8, 8}).Short(277, 3);
    files.push_back({{"equal sample depths", 1, ""}, b.Build()});
  }
  {
    TiffBuilder b(big_endian());
    b.Page().Long(256, 4).Long(257, 3).Shorts(258, {8, 8, 16}).Short(277, 3);
    files.push_back({{"sample depths that differ", 1, "differ in their bits per sample"}, b.Build()});
  }
  {
    TiffBuilder b(big_endian());
    b.Page().Long(257, 3).Short(258, 8);
    files.push_back({{"no width", 1, "no width or no height"}, b.Build()});
  }
  {
    TiffBuilder b(big_endian());
    BasicPage(b);
    b.SetFirstOffset(0);
    files.push_back({{"first directory offset 0", 0, "TIFF: the header names no image directory"}, b.Build()});
  }
  {
    TiffBuilder b(big_endian());
    BasicPage(b);
    b.SetFirstOffset(0x1000);
    files.push_back({{"first directory past the end", 0, "TIFF: the first image directory, at offset 4096, lies outside the file"},
                     b.Build()});
  }
  {
    TiffBuilder b(big_endian());
    BasicPage(b);
    std::vector<uint8_t> file = b.Build();
    file.resize(8);
    file.insert(file.end(), {0, 0, 0, 0, 0, 0});  // a count of 0 entries and no next directory
    for (int i = 0; i < 4; ++i) file[4 + size_t(i)] = 0;
    file[big_endian() ? 7 : 4] = 8;  // the directory right after the header
    files.push_back({{"first directory of no entries", 0, "TIFF: the first image directory, at offset 8, holds no entries"},
                     file});
  }
  {
    std::vector<uint8_t> garbage = {'X', 'X', 42, 0, 8, 0, 0, 0, 0, 0};
    files.push_back({{"neither II nor MM", 0, "byte-order mark"}, garbage});
  }
  for (const auto& [c, file] : files) {
    TIOParamsVals p;
    const ReadResult r = ReadParams(file, p);
    EXPECT_EQ(r.aborted, *c.reason != 0) << c.name;
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.name << ": " << r.reason;
    EXPECT_EQ(r.pages, c.pages) << c.name;
  }
  // A thumbnail read goes on without a size: the thumbnail directory may have none.
  TiffBuilder b(big_endian());
  b.Page().Long(257, 3).Short(258, 8);
  TIOParamsVals p;
  ReadOptions o;
  o.thumbnail = true;
  EXPECT_FALSE(ReadParams(b.Build(), p, o).aborted);
}

TEST_P(TiffReaderParams, CompressionAndPhotometric) {
  struct Case {
    uint32_t compression, t4, photometric;
    TIOTIFFCompression expected_compression;
    TIOTIFFPhotometInterpret expected_photometric;
  };
  const Case cases[] = {
      {1, 0, 0, ioTIFF_UNCOMPRESSED, ioTIFF_WHITEISZERO},
      {2, 0, 1, ioTIFF_CCITT1D, ioTIFF_BLACKISZERO},
      {3, 0, 0, ioTIFF_G3FAX1D, ioTIFF_WHITEISZERO},
      {3, 1, 0, ioTIFF_G3FAX2D, ioTIFF_WHITEISZERO},
      {4, 0, 0, ioTIFF_G4FAX, ioTIFF_WHITEISZERO},
      {5, 0, 2, ioTIFF_LZW, ioTIFF_RGB},
      {6, 0, 6, ioTIFF_OLDJPEG, ioTIFF_YCBCR},
      {7, 0, 5, ioTIFF_JPEG, ioTIFF_CMYK},
      {8, 0, 3, ioTIFF_DEFLATE, ioTIFF_RGBPALETTE},
      {32773, 0, 4, ioTIFF_PACKBITS, ioTIFF_TRANSPMASK},
      {32946, 0, 8, ioTIFF_ZIP, ioTIFF_CIELAB},
      {34712, 0, 7, ioTIFF_UNKNOWN, ioTIFF_BLACKISZERO},  // photometric 7 leaves the field
  };
  for (const Case& c : cases) {
    TiffBuilder b(big_endian());
    b.Page().Long(256, 8).Long(257, 8).Short(258, 8).Short(259, c.compression).Long(292, c.t4).Short(262, c.photometric);
    TIOParamsVals p;
    p.SetTIFF_PhotometInterpret(ioTIFF_BLACKISZERO);
    ReadParams(b.Build(), p);
    EXPECT_EQ(p.TIFF_Compression(), c.expected_compression) << c.compression;
    EXPECT_EQ(p.TIFF_PhotometInterpret(), c.expected_photometric) << c.photometric;
  }
}

TEST_P(TiffReaderParams, BilevelRgbWithFaxCodingIsWhiteIsZero) {
  TiffBuilder b(big_endian());
  b.Page().Long(256, 8).Long(257, 8).Short(258, 1).Short(277, 1).Short(259, 4).Short(262, 2);
  TIOParamsVals p;
  ReadParams(b.Build(), p);
  EXPECT_EQ(p.TIFF_PhotometInterpret(), ioTIFF_WHITEISZERO);
}

TEST_P(TiffReaderParams, TextsAndTiffSideExifFields) {
  const std::u16string title = u"Titel \u00e4";
  std::vector<uint8_t> wide;
  for (char16_t c : title + u'\0') {
    wide.push_back(uint8_t(c));
    wide.push_back(uint8_t(c >> 8));
  }
  TiffBuilder b(big_endian());
  BasicPage(b)
      .Ascii(269, "document")
      .Ascii(270, "a description")
      .Ascii(271, "Maker")
      .Ascii(272, "Model 7")
      .Ascii(285, "page one")
      .Shorts(297, {2, 9})
      .Ascii(305, "some program")
      .Ascii(306, "2023:04:05 06:07:08")
      .Ascii(315, "an artist")
      .Rationals(318, {{3127, 10000}, {3290, 10000}})
      .Short(254, 2)
      .Short(274, 6)
      .Short(531, 2)
      .Ascii(33432, "(c) nobody")
      .Short(18246, 4)
      .Bytes(40091, wide);
  TIOParamsVals p;
  ReadParams(b.Build(), p);
  EXPECT_EQ(p.TIFF_DocumentName(), "document");
  EXPECT_EQ(p.TIFF_ImageDescription(), "a description");
  EXPECT_EQ(p.EXIF_ImageDescription(), "a description");
  EXPECT_EQ(p.EXIF_Make(), "Maker");
  EXPECT_EQ(p.EXIF_Model(), "Model 7");
  EXPECT_EQ(p.TIFF_PageName(), "page one");
  EXPECT_EQ(p.TIFF_PageNumber(), 2);
  EXPECT_EQ(p.TIFF_PageCount(), 9);
  EXPECT_EQ(p.EXIF_Software(), "some program");
  EXPECT_EQ(p.EXIF_DateTime(), "2023:04:05 06:07:08");
  EXPECT_EQ(p.EXIF_Artist(), "an artist");
  EXPECT_DOUBLE_EQ(p.GetEXIF_WhitePoint(0), 0.3127);
  EXPECT_DOUBLE_EQ(p.GetEXIF_WhitePoint(1), 0.329);
  EXPECT_DOUBLE_EQ(p.GetEXIF_PrimaryChromaticities(0), -1);
  EXPECT_EQ(p.TIFF_NewSubfileType(), 2);
  EXPECT_EQ(p.TIFF_Orientation(), 6);
  EXPECT_EQ(p.EXIF_Orientation(), 6);
  EXPECT_EQ(p.EXIF_YCbCrPositioning(), 2);
  EXPECT_EQ(p.EXIF_Copyright(), "(c) nobody");
  EXPECT_EQ(p.EXIF_XPRating(), 4);
  EXPECT_EQ(p.EXIF_XPTitle(), "Titel \u00e4");
  EXPECT_EQ(p.EXIF_XPComment(), "");
  EXPECT_EQ(p.TIFF_ByteOrder(), big_endian() ? ioBigEndian : ioLittleEndian);
}

TEST_P(TiffReaderParams, ExifDirectory) {
  TiffBuilder b(big_endian());
  Dir& exif = b.Dir();
  exif.Rational(33434, 1, 250)
      .Rational(33437, 28, 10)
      .Short(34850, 3)
      .Shorts(34855, {400, 800})
      .Raw(36864, 7, 4, {'0', '2', '3', '1'})
      .Ascii(36867, "2020:01:02 03:04:05")
      .Rationals(37380, {{-2, 3}}, 10)
      .Short(37385, 16)
      .Ascii(37521, "042")
      .Short(40961, 1)
      .Long(40962, 4000)
      .Short(41987, 1)
      .Rational(41988, 3, 2)
      .Ascii(42016, "unique");
  BasicPage(b).Pointer(34665, b.IndexOf(exif));
  TIOParamsVals p;
  ReadParams(b.Build(), p);
  EXPECT_TRUE(p.EXIF_HasEXIFData());
  EXPECT_DOUBLE_EQ(p.EXIF_ExposureTime(), 0.004);
  EXPECT_DOUBLE_EQ(p.EXIF_FNumber(), 2.8);
  EXPECT_EQ(p.EXIF_ExposureProgram(), 3);
  EXPECT_EQ(p.GetEXIF_ISOSpeedRatings(0), 400);
  EXPECT_EQ(p.GetEXIF_ISOSpeedRatings(1), 800);
  EXPECT_EQ(p.EXIF_ExifVersion(), "0231");
  EXPECT_EQ(p.EXIF_DateTimeOriginal(), "2020:01:02 03:04:05");
  EXPECT_DOUBLE_EQ(p.EXIF_ExposureBiasValue(), -2.0 / 3);
  EXPECT_DOUBLE_EQ(p.EXIF_BrightnessValue(), -1000);
  EXPECT_EQ(p.EXIF_Flash(), 16);
  EXPECT_EQ(p.EXIF_SubsecTimeOriginal(), "042");
  EXPECT_EQ(p.EXIF_ColorSpace(), 1);
  EXPECT_EQ(p.EXIF_ExifImageWidth(), 4000);
  EXPECT_EQ(p.EXIF_ExifImageHeight(), 0);
  EXPECT_EQ(p.EXIF_WhiteBalance(), 1);
  EXPECT_DOUBLE_EQ(p.EXIF_DigitalZoomRatio(), 1.5);
  EXPECT_EQ(p.EXIF_Contrast(), -1);
  EXPECT_EQ(p.EXIF_ImageUniqueID(), "unique");
}

TEST_P(TiffReaderParams, UserComment) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stored;
    std::string code, comment;
  };
  const std::string unicode("UNICODE\0", 8);
  std::vector<uint8_t> unicode_text(unicode.begin(), unicode.end());
  for (char16_t c : std::u16string(u"h\u00e9!")) {
    // In the byte order of the EXIF data.
    unicode_text.push_back(uint8_t(big_endian() ? c >> 8 : c));
    unicode_text.push_back(uint8_t(big_endian() ? c : c >> 8));
  }
  const std::string ascii("ASCII\0\0\0hello", 13);
  const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  const std::string unknown("GCM_TAG\0", 8), undefined(8, '\0');
  const Case cases[] = {
      {"exactly the code", std::vector<uint8_t>(unicode.begin(), unicode.end()), unicode, ""},
      {"unicode", unicode_text, unicode, "h\u00e9!"},
      {"ascii", std::vector<uint8_t>(ascii.begin(), ascii.end()), std::string("ASCII\0\0\0", 8), "hello"},
      // An undefined code's text loses only the zeros that pad it.
      {"undefined code", bytes(undefined + std::string("GCM\0Info\0\0", 10)), undefined, std::string("GCM\0Info", 8)},
      // Bytes under a code nobody knows are kept as they stand, zeros and all.
      {"a code nobody knows, alone", bytes(unknown), unknown, ""},
      {"a code nobody knows", bytes(unknown + std::string("ab\0\0", 4)), unknown, std::string("ab\0\0", 4)},
      {"fewer bytes than a code", bytes(std::string("ab\0", 3)), std::string("ab\0", 3), ""},
  };
  for (const Case& c : cases) {
    TiffBuilder b(big_endian());
    Dir& exif = b.Dir();
    exif.Raw(37510, 7, uint32_t(c.stored.size()), c.stored);
    BasicPage(b).Pointer(34665, b.IndexOf(exif));
    TIOParamsVals p;
    ReadParams(b.Build(), p);
    EXPECT_EQ(p.EXIF_UserCommentCode(), c.code) << c.name;
    EXPECT_EQ(p.EXIF_UserComment(), c.comment) << c.name;
  }
}

// A version is four characters, whichever 8-bit type holds them and wherever they stand: a
// text of five bytes is out of line, and its offset is no version.
TEST_P(TiffReaderParams, VersionsWhicheverTypeHoldsThem) {
  struct Case {
    const char* name;
    uint16_t type;
    std::string stored, version;
  };
  const Case cases[] = {
      {"undefined", 7, "0231", "0231"},
      {"text with its zero", 2, std::string("0231\0", 5), "0231"},
      {"short text", 2, std::string("010\0", 4), "010"},
      {"bytes", 1, "0221", "0221"},
      {"shorts", 3, "0221", ""},
  };
  for (const Case& c : cases) {
    for (uint16_t tag : {36864, 40960}) {
      TiffBuilder b(big_endian());
      Dir& exif = b.Dir();
      const uint32_t count = uint32_t(c.stored.size()) / (c.type == 3 ? 2 : 1);
      exif.Raw(tag, c.type, count, std::vector<uint8_t>(c.stored.begin(), c.stored.end()));
      BasicPage(b).Pointer(34665, b.IndexOf(exif));
      TIOParamsVals p;
      ReadParams(b.Build(), p);
      EXPECT_EQ(tag == 36864 ? p.EXIF_ExifVersion() : p.EXIF_FlashPixVersion(), c.version) << c.name << " " << tag;
    }
  }
}

// A number stands as its type states it; a rational 0/0 or n/0 and an entry of no values
// state none, and the field keeps its absent value.
TEST_P(TiffReaderParams, ExifNumbersAsTheirTypesStateThem) {
  TiffBuilder b(big_endian());
  Dir& exif = b.Dir();
  exif.Rational(41493, 1, 2766694112)
      .Rational(41486, 4000000000, 3)
      .Rational(41988, 0, 0)
      .Rational(33434, 1, 0)
      .Short(37386, 50)
      .Rationals(37379, {{-7, 2}}, 10)
      .Raw(33437, 5, 0, {})
      .Raw(34850, 3, 0, {});
  BasicPage(b).Pointer(34665, b.IndexOf(exif));
  TIOParamsVals p;
  ReadParams(b.Build(), p);
  EXPECT_DOUBLE_EQ(p.EXIF_ExposureIndex(), 1 / 2766694112.0);
  EXPECT_DOUBLE_EQ(p.EXIF_FocalPlaneXResolution(), 4000000000 / 3.0);
  EXPECT_DOUBLE_EQ(p.EXIF_DigitalZoomRatio(), -1);
  EXPECT_DOUBLE_EQ(p.EXIF_ExposureTime(), -1);
  EXPECT_DOUBLE_EQ(p.EXIF_FocalLength(), 50);
  EXPECT_DOUBLE_EQ(p.EXIF_BrightnessValue(), -3.5);
  EXPECT_DOUBLE_EQ(p.EXIF_FNumber(), -1);
  EXPECT_EQ(p.EXIF_ExposureProgram(), -1);
}

TEST_P(TiffReaderParams, WithoutExifOrGpsEveryFieldIsAbsent) {
  TiffBuilder b(big_endian());
  BasicPage(b).Rational(33434, 1, 60);  // an EXIF tag in the page's own directory
  const auto file = b.Build();
  TIOParamsVals p;
  p.SetEXIF_FNumber(4);
  p.fEXIF_GPSLatitudeRef = "N";
  p.fEXIF_GPSAltitude = 12;
  ReadParams(file, p);
  EXPECT_FALSE(p.EXIF_HasEXIFData());
  EXPECT_DOUBLE_EQ(p.EXIF_FNumber(), -1);
  EXPECT_DOUBLE_EQ(p.EXIF_ExposureTime(), -1);
  EXPECT_EQ(p.EXIF_GPSLatitudeRef(), "");
  EXPECT_DOUBLE_EQ(p.EXIF_GPSAltitude(), 0);
  EXPECT_EQ(p.EXIF_GPSVersionID(), "");
  EXPECT_EQ(p.EXIF_UserCommentCode(), std::string("UNICODE\0", 8));

  // With EXIF offsets counted from the base, EXIF tags are taken from the page itself.
  TIOParamsVals own;
  ReadOptions o;
  o.exif_from_base = true;
  ReadParams(file, own, o);
  EXPECT_DOUBLE_EQ(own.EXIF_ExposureTime(), 1.0 / 60);
}

TEST_P(TiffReaderParams, GpsDirectory) {
  TiffBuilder b(big_endian());
  Dir& gps = b.Dir();
  gps.Bytes(0, {2, 2, 0, 0})
      .Ascii(1, "N")
      .Rationals(2, {{48, 1}, {8, 1}, {3012, 100}})
      .Ascii(3, "E")
      .Rationals(4, {{11, 1}, {34, 1}, {0, 1}})
      .Bytes(5, {1})
      .Rational(6, 5205, 10)
      .Rationals(7, {{13, 1}, {5, 1}, {30, 1}})
      .Ascii(18, "WGS-84")
      .Ascii(29, "2021:06:07");
  BasicPage(b).Pointer(34853, b.IndexOf(gps));
  TIOParamsVals p;
  ReadParams(b.Build(), p);
  EXPECT_EQ(p.EXIF_GPSVersionID(), "2.2");
  EXPECT_EQ(p.EXIF_GPSLatitudeRef(), "N");
  EXPECT_DOUBLE_EQ(p.EXIF_GPSLatitudeDegrees(), 48);
  EXPECT_DOUBLE_EQ(p.EXIF_GPSLatitudeMinutes(), 8);
  EXPECT_DOUBLE_EQ(p.EXIF_GPSLatitudeSeconds(), 30.12);
  EXPECT_EQ(p.EXIF_GPSLongitudeRef(), "E");
  EXPECT_DOUBLE_EQ(p.EXIF_GPSLongitudeMinutes(), 34);
  EXPECT_EQ(p.EXIF_GPSAltitudeRef(), "1");
  EXPECT_DOUBLE_EQ(p.EXIF_GPSAltitude(), 520.5);
  EXPECT_DOUBLE_EQ(p.EXIF_GPSTimeStampSecond(), 30);
  EXPECT_EQ(p.EXIF_GPSMapDatum(), "WGS-84");
  EXPECT_EQ(p.EXIF_GPSDateStamp(), "2021:06:07");
  EXPECT_EQ(p.EXIF_GPSStatus(), "");
  EXPECT_DOUBLE_EQ(p.EXIF_GPSSpeed(), 0);
}

// A GPS number read as 0 may be a reading or nothing at all: the tags the directory held tell
// which, those no field holds among them, and a reference states no value beside it.
TEST_P(TiffReaderParams, TheGpsTagsTheDirectoryHeldAreStated) {
  TiffBuilder b(big_endian());
  Dir& gps = b.Dir();
  gps.Ascii(1, "N")
      .Rationals(2, {{0, 1}, {0, 1}, {0, 1}})
      .Ascii(3, "E")
      .Rational(6, 0, 1)
      .Rationals(7, {{0, 1}, {0, 1}, {0, 1}})
      .Ascii(16, "T")
      .Rational(17, 0, 1)
      .Raw(27, 7, 3, {'G', 'P', 'S'});
  BasicPage(b).Pointer(34853, b.IndexOf(gps));
  TIOParamsVals p;
  p.fEXIF_GPSTagsStated = 1u << 13;
  ReadParams(b.Build(), p);
  for (Word tag : {1, 2, 3, 6, 7, 16, 17, 27}) EXPECT_TRUE(p.EXIF_GPSTagStated(tag)) << tag;
  for (Word tag : {0, 4, 5, 11, 13, 15, 20, 24, 28, 32}) EXPECT_FALSE(p.EXIF_GPSTagStated(tag)) << tag;
  EXPECT_TRUE(p.EXIF_GPSAltitudeStated());
  EXPECT_TRUE(p.EXIF_GPSImgDirectionStated());

  // Without a GPS directory nothing is stated, whatever the object held before.
  TiffBuilder bare(big_endian());
  BasicPage(bare);
  ReadParams(bare.Build(), p);
  EXPECT_EQ(p.fEXIF_GPSTagsStated, 0u);
  EXPECT_FALSE(p.EXIF_GPSAltitudeStated());
}

// A device without a fix writes GPS values it does not know as rationals 0/0 and empty or
// valueless texts: none of them is stated, so that no writer makes a place of them. A known
// value beside them stays, a reference stored out of line among them.
TEST_P(TiffReaderParams, UnknownGpsValuesAreNotStated) {
  TiffBuilder b(big_endian());
  Dir& gps = b.Dir();
  gps.Raw(1, 2, 2, {0, 0})
      .Rationals(2, {{0, 0}, {0, 0}, {0, 0}})
      .Raw(3, 2, 6, {'W', 0, 0, 0, 0, 0})
      .Rationals(4, {{0, 0}, {30, 1}, {0, 0}})
      .Raw(5, 1, 0, {})
      .Rational(6, 0, 0)
      .Rationals(7, {{0, 0}, {0, 0}, {0, 0}})
      .Raw(9, 2, 0, {})
      .Rational(11, 5, 2)
      .Raw(12, 2, 2, {0, 0})
      .Rational(13, 7, 0)
      .Raw(18, 2, 0, {})
      .Raw(29, 2, 11, std::vector<uint8_t>(11, 0));
  BasicPage(b).Pointer(34853, b.IndexOf(gps));
  TIOParamsVals p;
  ReadParams(b.Build(), p);
  for (Word tag : {1, 2, 5, 6, 7, 9, 12, 13, 18, 29}) EXPECT_FALSE(p.EXIF_GPSTagStated(tag)) << tag;
  for (Word tag : {3, 4, 11}) EXPECT_TRUE(p.EXIF_GPSTagStated(tag)) << tag;
  EXPECT_EQ(p.EXIF_GPSLatitude_Str(), "");
  EXPECT_EQ(p.EXIF_GPSLongitudeRef(), "W");
  EXPECT_DOUBLE_EQ(p.EXIF_GPSLongitudeMinutes(), 30);
  EXPECT_DOUBLE_EQ(p.EXIF_GPSDOP(), 2.5);
  EXPECT_EQ(p.EXIF_GPSAltitudeRef(), "");
}

// A TIFF inside a larger stream (an EXIF block, a camera file): with offsets counted from
// its header, the EXIF and GPS directories are both found.
TEST_P(TiffReaderParams, EmbeddedTiffFindsExifAndGps) {
  TiffBuilder b(big_endian());
  Dir& exif = b.Dir();
  exif.Rational(33437, 56, 10);
  Dir& gps = b.Dir();
  gps.Ascii(1, "S");
  BasicPage(b).Pointer(34665, b.IndexOf(exif)).Pointer(34853, b.IndexOf(gps));
  TIOParamsVals p;
  ReadOptions o;
  o.exif_from_base = true;
  o.at = 37;
  ASSERT_FALSE(ReadParams(b.Build(), p, o).aborted);
  EXPECT_EQ(p.Width(), 4);
  EXPECT_DOUBLE_EQ(p.EXIF_FNumber(), 5.6);
  EXPECT_EQ(p.EXIF_GPSLatitudeRef(), "S");
}

TEST_P(TiffReaderParams, MetadataBlocks) {
  const std::vector<uint8_t> iptc = {0x1C, 2, 0, 0, 2, 0, 4, 0x1C, 2, 25, 0, 3, 'o', 'n', 'e',
                                     0x1C, 2, 25, 0, 3, 't', 'w', 'o'};
  const std::string xmp = "<x:xmpmeta>title</x:xmpmeta>";
  const std::vector<uint8_t> annotations = annotfix::Build(annotfix::EveryKind());
  TiffBuilder b(big_endian());
  BasicPage(b)
      .Raw(33723, 7, uint32_t(iptc.size()), iptc)
      .Bytes(700, std::vector<uint8_t>(xmp.begin(), xmp.end()))
      .Raw(32932, 7, uint32_t(annotations.size()), annotations)
      .Raw(37500, 7, 0, {});
  TIOParamsVals p;
  ReadParams(b.Build(), p);
  EXPECT_EQ(p.ReadIPTCField(2, 25), "one, two");
  EXPECT_EQ(p.XMP_Info(), xmp);
  EXPECT_EQ(p.ImagingAnnot().SaveToStandardBuffer(), annotations);

  // XMP as ASCII is not a packet this reader takes; IPTC and annotations absent clear.
  TiffBuilder other(big_endian());
  BasicPage(other).Ascii(700, xmp);
  ReadParams(other.Build(), p);
  EXPECT_EQ(p.XMP_Info(), "");
  EXPECT_EQ(p.ReadIPTCField(2, 25), "");
}

// A maker note without a maker's signature: a directory in the EXIF byte order whose
// out-of-line value sits inside the maker note at an offset from the start of the TIFF,
// which here starts inside a larger stream.
TEST_P(TiffReaderParams, MakerNoteGoesToItsHandler) {
  TiffBuilder b(big_endian());
  constexpr uint32_t kAt = 8;  // the first data block follows the header
  std::vector<uint8_t> note;
  b.Put(note, 2, 2);
  b.Put(note, 1, 2), b.Put(note, 3, 2), b.Put(note, 1, 4), b.Put(note, 7, 2), b.Put(note, 0, 2);
  b.Put(note, 2, 2), b.Put(note, 2, 2), b.Put(note, 6, 4), b.Put(note, kAt + 30, 4);
  b.Put(note, 0, 4);
  note.insert(note.end(), {'h', 'e', 'l', 'l', 'o', 0});
  ASSERT_EQ(b.AddData(note), kAt);
  std::vector<uint8_t> offset;
  b.Put(offset, kAt, 4);
  Dir& exif = b.Dir();
  exif.Raw(37500, 7, uint32_t(note.size()), offset);
  BasicPage(b).Pointer(34665, b.IndexOf(exif));
  TIOParamsVals p;
  ReadOptions o;
  o.exif_from_base = true;
  o.at = 13;
  ReadParams(b.Build(), p, o);
  EXPECT_EQ(p.EXIF_MakerNote().UnparsedDataLength(), Integer(note.size()));
  EXPECT_EQ(p.EXIF_MakerNote().GetInteger(1), 7);
  EXPECT_EQ(p.EXIF_MakerNote().GetString(2), "hello");
}

TEST_P(TiffReaderParams, ColourMapScaledToBytes) {
  struct Case {
    std::vector<uint32_t> values;  // 2-bit map: 4 reds, 4 greens, 4 blues
    TRGB entry1;
  };
  const Case cases[] = {
      {{0, 0x1234, 0xFFFF, 0, 0, 0x5678, 0, 0, 0, 0x9ABC, 0, 0}, TRGB{0x9A, 0x56, 0x12}},
      {{0, 200, 255, 0, 0, 100, 0, 0, 0, 50, 0, 0}, TRGB{50, 100, 200}},  // 8-bit values as they are
  };
  for (const Case& c : cases) {
    TiffBuilder b(big_endian());
    b.Page().Long(256, 4).Long(257, 1).Short(258, 2).Short(262, 3).Shorts(320, c.values);
    TIOParamsVals p;
    ReadParams(b.Build(), p);
    ASSERT_EQ(p.ColorMapCount(), 4);
    EXPECT_EQ(p.ColorMap()[1], c.entry1);
  }
}

TEST_P(TiffReaderParams, SubImages) {
  TiffBuilder b(big_endian());
  Dir& sub = b.Dir();
  sub.Long(256, 40).Long(257, 30).Short(258, 8);
  BasicPage(b, 400, 300).Pointer(330, b.IndexOf(sub));
  const auto file = b.Build();
  struct Case {
    Integer sub_index;
    Integer width;
  };
  for (const Case c : {Case{-1, 400}, Case{0, 40}, Case{1, 400}}) {
    TIOParamsVals p;
    p.SetTIFF_SubIndex(c.sub_index);
    EXPECT_FALSE(ReadParams(file, p).aborted) << c.sub_index;
    EXPECT_EQ(p.Width(), c.width) << c.sub_index;
  }
  // A sub-image that cannot be read is not replaced by the main image.
  TiffBuilder broken(big_endian());
  BasicPage(broken, 400, 300).Long(330, 0x7FFFFF00);
  TIOParamsVals p;
  p.SetTIFF_SubIndex(0);
  EXPECT_TRUE(ReadParams(broken.Build(), p).aborted);
}

TEST_P(TiffReaderParams, PageCountEndsOnLoops) {
  TiffBuilder b(big_endian());
  Dir& a = BasicPage(b);
  BasicPage(b).NextIs(b.IndexOf(a));  // B points back at A
  const auto file = b.Build();
  TIOParamsVals p;
  EXPECT_EQ(ReadParams(file, p).pages, 2);

  // Counted from where the stream stands, inside a larger stream.
  std::vector<uint8_t> larger(21, 0x55);
  larger.insert(larger.end(), file.begin(), file.end());
  TMemoryStream stream;
  stream.WriteBuffer(larger.data(), Int64(larger.size()));
  stream.SetPosition(21);
  EXPECT_EQ(CountTiffFrames(stream), 2);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TiffReaderParams, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

}  // namespace
