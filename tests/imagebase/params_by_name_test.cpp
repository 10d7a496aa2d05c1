/*
 * Reads and writes parameters through their text names with GetProperty and SetProperty, checking
 * conversion, ranges, fallbacks and links between fields. The fixture switches the process locale,
 * then each test works on a fresh parameter object tied to a fake owner and holding a two-entry
 * palette. Name lists shared with the assignment tests supply the names for each kind of value,
 * and the final test counts them all. Failed writes are silent, so the tests detect them by
 * reading the value back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>

#include "imagebase/params/params.h"
#include "platform/core/datetime.h"
#include "tests/imagebase/params_names.h"
#include "tests/imagebase/params_test_owner.h"

namespace {

using namespace params_names;
// The text GetProperty answers for a name it does not serve, or cannot serve in the object's
// present state.
constexpr const char* kInvalid = "INVALID PROPERTY";


// Every test runs in the C locale and again with a decimal comma.
class ParamsByName : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The name is copied into a string because the next setlocale call may overwrite the buffer it
    // returns.
    saved_ = std::setlocale(LC_ALL, nullptr);
    // A fatal failure in SetUp keeps the test body from running, so a missing locale cannot pass
    // as a second run in the C locale.
    ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << "locale " << GetParam() << " is missing (scripts/deps generates it)";
    owner_.Bitmap.Allocate(2, 2, px24RGB);
    p_.fColorMap = {TRGB{1, 2, 3}, TRGB{4, 5, 6}};
  }
  // The locale belongs to the whole process and would leak into later tests. This also runs after
  // a failed SetUp, when the saved name is already in place.
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

  std::string saved_;
  TFakeParamsOwner owner_;
  // Declared after the owner, so it is built later and destroyed earlier, and its pointer to the
  // owner stays valid throughout.
  TIOParamsVals p_{&owner_};
};

TEST_P(ParamsByName, IntegersRoundTrip) {
  for (std::string_view name : kIntegers) {
    p_.SetProperty(name, "7");
    EXPECT_EQ(p_.GetProperty(name), "7") << name;
    p_.SetProperty(name, "-12");
    EXPECT_EQ(p_.GetProperty(name), "-12") << name;
  }
}

TEST_P(ParamsByName, EnumerationsTakeOnlyTheirValues) {
  for (const EnumName& e : kEnumerations) {
    for (int v = 0; v < e.count; ++v) {
      p_.SetProperty(e.name, std::to_string(v));
      EXPECT_EQ(p_.GetProperty(e.name), std::to_string(v)) << e.name;
    }
    p_.SetProperty(e.name, std::to_string(e.count));
    // The loop ended on the last valid value, and a refused write has to leave it there. For three
    // values that is 2, after writing 3, -1 and 256 alike.
    EXPECT_EQ(p_.GetProperty(e.name), std::to_string(e.count - 1)) << e.name << " past its last value";
    p_.SetProperty(e.name, "-1");
    EXPECT_EQ(p_.GetProperty(e.name), std::to_string(e.count - 1)) << e.name << " below 0";
    // Cut down to one byte, 256 would become 0, a valid value; the range has to be checked before
    // the number is narrowed.
    p_.SetProperty(e.name, "256");
    EXPECT_EQ(p_.GetProperty(e.name), std::to_string(e.count - 1)) << e.name << " beyond a byte";
  }
}

TEST_P(ParamsByName, BooleansRoundTrip) {
  // Just "t", "true" and "1" count as true, in either case of letters. "yes" follows a true value,
  // so its 0 shows that the write took effect as false and was not merely ignored.
  const std::pair<const char*, const char*> kForms[] = {
      {"TRUE", "1"}, {"no", "0"}, {"t", "1"}, {"0", "0"}, {"1", "1"}, {"yes", "0"}, {"true", "1"}};
  for (std::string_view name : kBooleans)
    for (auto [in, out] : kForms) {
      p_.SetProperty(name, in);
      EXPECT_EQ(p_.GetProperty(name), out) << name << " " << in;
    }
}

TEST_P(ParamsByName, DecimalsUseAPointWhateverTheLocale) {
  // Either separator is read and a point is written. Output keeps 15 significant digits, so the
  // 18-digit number comes back rounded and with an exponent, and text that is no number gives 0.
  const std::pair<const char*, const char*> kForms[] = {
      {"2,5", "2.5"}, {"0.125", "0.125"}, {"-3", "-3"}, {"x", "0"}, {"1234567.25", "1234567.25"},
      {"1e20", "1E20"}, {"-1,5E-7", "-1.5E-7"}, {"0.1", "0.1"},
      {"0.33333333333333333", "0.333333333333333"}, {"123456789012345678", "1.23456789012346E17"}};
  for (std::string_view name : kDecimals)
    for (auto [in, out] : kForms) {
      p_.SetProperty(name, in);
      EXPECT_EQ(p_.GetProperty(name), out) << name << " " << in;
    }
}

TEST_P(ParamsByName, TextsRoundTrip) {
  // The literal is split before the final e, which would otherwise be read as one more hex digit
  // of the escape.
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e, 1.5 \"x\"";
  for (std::string_view name : kTexts) {
    p_.SetProperty(name, text);
    EXPECT_EQ(p_.GetProperty(name), text) << name;
  }
}

TEST_P(ParamsByName, ColorsRoundTrip) {
  // Parts are trimmed, a missing or unreadable part becomes 0, and numbers are clamped to 0..255,
  // so 300 gives 255 and -4 gives 0.
  const std::pair<const char*, const char*> kForms[] = {
      {" 255 , 0, 128 ", "255,0,128"}, {"1,2", "1,2,0"}, {"x,7,y", "0,7,0"}, {"300,-4,9", "255,0,9"}};
  for (std::string_view name : kColors)
    for (auto [in, out] : kForms) {
      p_.SetProperty(name, in);
      EXPECT_EQ(p_.GetProperty(name), out) << name << " " << in;
    }
}

TEST_P(ParamsByName, ReadOnlyNamesAnswerAndIgnoreWrites) {
  p_.SetFileName("a.png");
  p_.SetFileType(8);
  for (std::string_view name : kReadOnly) {
    // The value before the write serves as the reference, so no list of expected values is needed
    // for these names.
    const std::string before = p_.GetProperty(name);
    EXPECT_NE(before, kInvalid) << name;
    p_.SetProperty(name, "3");
    EXPECT_EQ(p_.GetProperty(name), before) << name;
  }
  EXPECT_EQ(p_.GetProperty("FILENAME"), "a.png");
  EXPECT_EQ(p_.GetProperty("FILETYPE"), "8");
  EXPECT_EQ(p_.GetProperty("COLORMAPCOUNT"), "2");
}

TEST_P(ParamsByName, SpecialNamesAnswer) {
  for (std::string_view name : kSpecial) EXPECT_NE(p_.GetProperty(name), kInvalid) << name;
}

TEST_P(ParamsByName, NamesIgnoreCaseAndControlCharacters) {
  EXPECT_EQ(p_.GetProperty("jpeg_quality"), "80");
  EXPECT_EQ(p_.GetProperty("JPEG_\tQUALITY"), "80");
  EXPECT_EQ(p_.GetProperty("jpeg_qua\x7Flity\r\n"), "80");
  // Control characters are stripped from the value as well as from the name. The split before the
  // last letter again keeps it out of the hex escape.
  p_.SetProperty("exif_make", "Ca\tm\ner\x7F" "a");
  EXPECT_EQ(p_.EXIF_Make(), "Camera");
}

TEST_P(ParamsByName, UnknownNames) {
  EXPECT_EQ(p_.GetProperty("NO_SUCH_NAME"), kInvalid);
  EXPECT_EQ(p_.GetProperty(""), kInvalid);
  // Properties without a name are not reachable.
  EXPECT_EQ(p_.GetProperty("DPI"), kInvalid);
  EXPECT_EQ(p_.GetProperty("GIF_COMMENTS"), kInvalid);
  p_.SetProperty("NO_SUCH_NAME", "1");
  EXPECT_EQ(p_.JPEG_Quality(), 80);
}

TEST_P(ParamsByName, DecimalCommaAndPointBothRead) {
  p_.SetEXIF_FNumber(2.8);
  EXPECT_EQ(p_.GetProperty("EXIF_FNUMBER"), "2.8");
  p_.SetProperty("EXIF_FNUMBER", "5,6");
  // Exact equality works because parsing yields the same nearest double as the literal in the
  // code.
  EXPECT_EQ(p_.EXIF_FNumber(), 5.6);
  p_.SetProperty("EXIF_FNUMBER", "5.6");
  EXPECT_EQ(p_.EXIF_FNumber(), 5.6);
}

TEST_P(ParamsByName, LinkedNamesWriteThroughTheirRules) {
  p_.SetProperty("TIFF_IMAGEINDEX", "2");
  for (Integer v : {p_.ImageIndex(), p_.TIFF_ImageIndex(), p_.GIF_ImageIndex(), p_.DCX_ImageIndex(),
                    p_.ICO_ImageIndex(), p_.CUR_ImageIndex()})
    EXPECT_EQ(v, 2);
  // A count written under one name reaches the others, as the index did above.
  p_.SetProperty("MEDIAFILE_FRAMECOUNT", "5");
  EXPECT_EQ(p_.ImageCount(), 5);
  EXPECT_EQ(p_.GetProperty("TIFF_IMAGECOUNT"), "5");
  p_.SetProperty("DPIX", "96");
  EXPECT_EQ(p_.EXIF_XResolution(), 96);
  EXPECT_EQ(owner_.ViewDpiX.back(), 96);
  p_.SetProperty("EXIF_YRESOLUTION", "72,5");
  EXPECT_EQ(p_.DpiY(), 72);
  p_.SetProperty("ENABLEADJUSTORIENTATION", "1");
  EXPECT_TRUE(p_.JPEG_EnableAdjustOrientation());
  // The general switch turns on the format's own switch, but clearing one format's switch leaves
  // the general one on.
  p_.SetProperty("TIFF_ENABLEADJUSTORIENTATION", "0");
  EXPECT_TRUE(p_.EnableAdjustOrientation());
  p_.SetProperty("GETTHUMBNAIL", "1");
  EXPECT_TRUE(p_.RAW_GetExifThumbnail());
  p_.SetProperty("TIFF_ORIENTATION", "6");
  EXPECT_EQ(p_.EXIF_Orientation(), 6);
  // The minus sign becomes the reference letter W, and the fraction 0.25 of a degree becomes 15
  // minutes.
  p_.SetProperty("EXIF_GPSLONGITUDE", "-8,25");
  EXPECT_EQ(p_.EXIF_GPSLongitudeRef(), "W");
  EXPECT_EQ(p_.GetProperty("EXIF_GPSLONGITUDEMINUTES"), "15");
  p_.SetProperty("GIF_TRANSPARENT", "1");
  EXPECT_TRUE(p_.GIF_FlagTranspColor());
  p_.SetProperty("ORIGINALWIDTH", "640");
  EXPECT_EQ(p_.GetProperty("JPEG_ORIGINALWIDTH"), "640");
}

TEST_P(ParamsByName, TaggedEXIFNamesKeepTheTagList) {
  p_.SetProperty("EXIF_FLASH", "1");
  EXPECT_EQ(p_.EXIF_Tags(), std::vector<Word>{0x9209});
  // Text that is no number stores -1, which here means not set, so the tag also leaves the list.
  p_.SetProperty("EXIF_FLASH", "x");
  EXPECT_EQ(p_.EXIF_Flash(), -1);
  EXPECT_TRUE(p_.EXIF_Tags().empty());
}

struct FallbackCase {
  const char* name;
  const char* expected;
};

TEST_P(ParamsByName, NumbersThatAreNotNumbersFallBack) {
  const FallbackCase kCases[] = {
      {"BITSPERSAMPLE", "8"}, {"SAMPLESPERPIXEL", "8"}, {"BMPRAW_ROWALIGN", "8"}, {"WIDTH", "1"},
      {"HEIGHT", "1"}, {"DPIX", "1"}, {"DPIY", "1"}, {"TIFF_FILLORDER", "1"}, {"TIFF_ORIENTATION", "1"},
      {"TIFF_BYTEORDER", "1"}, {"JPEG_CROMASUBSAMPLING", "1"}, {"PNG_COMPRESSION", "1"},
      {"PS_PAPERWIDTH", "595"}, {"PDF_PAPERWIDTH", "595"}, {"PS_PAPERHEIGHT", "842"},
      {"PDF_PAPERHEIGHT", "842"}, {"TIFF_GETTILE", "-1"}, {"EXIF_EXPOSUREPROGRAM", "-1"},
      {"EXIF_METERINGMODE", "-1"}, {"EXIF_LIGHTSOURCE", "-1"}, {"EXIF_COLORSPACE", "-1"},
      {"EXIF_FOCALPLANERESOLUTIONUNIT", "-1"}, {"EXIF_SENSINGMETHOD", "-1"}, {"EXIF_FILESOURCE", "-1"},
      {"EXIF_SCENETYPE", "-1"}, {"EXIF_EXPOSUREMODE", "-1"}, {"EXIF_WHITEBALANCE", "-1"},
      {"EXIF_FOCALLENGTHIN35MMFILM", "-1"}, {"EXIF_SCENECAPTURETYPE", "-1"}, {"EXIF_GAINCONTROL", "-1"},
      {"EXIF_CONTRAST", "-1"}, {"EXIF_SATURATION", "-1"}, {"EXIF_SHARPNESS", "-1"},
      {"EXIF_SUBJECTDISTANCERANGE", "-1"}, {"EXIF_XPRATING", "-1"}, {"JPEG_QUALITY", "0"},
      {"TIFF_COMPRESSION", "0"}, {"EXIF_ISOSPEEDRATINGS1", "0"}, {"GIF_DELAYTIME", "0"}};
  for (const FallbackCase& c : kCases) {
    // A valid 5 goes in first, so the fallback cannot be confused with an untouched default or
    // with a write that was ignored. JPEG quality, for one, starts at 80 but falls back to 0.
    p_.SetProperty(c.name, "5");
    p_.SetProperty(c.name, "x");
    EXPECT_EQ(p_.GetProperty(c.name), c.expected) << c.name;
  }
}

TEST_P(ParamsByName, TIFFTextForms) {
  const char* const kCompression[] = {"UNCOMPRESSED", "CCITT1D", "G3FAX1D", "G3FAX2D", "G4FAX", "LZW",
                                      "OLDJPEG", "JPEG", "PACKBITS", "ZIP", "DEFLATE", "UNKNOWN"};
  for (int v = 0; v < 12; ++v) {
    // The field is written directly, which lets the test store 200 below, a value that SetProperty
    // would refuse.
    p_.fTIFF_Compression = TIOTIFFCompression(v);
    EXPECT_EQ(p_.GetProperty("TIFF_COMPRESSIONSTR"), kCompression[v]);
  }
  p_.fTIFF_Compression = TIOTIFFCompression(200);
  EXPECT_EQ(p_.GetProperty("TIFF_COMPRESSIONSTR"), "UNKNOWN");
  const char* const kPhotometric[] = {"WB", "BW", "RGB", "RGBPAL", "TRANSPMASK", "CMYK", "YCBCR", "CIELAB"};
  for (int v = 0; v < 8; ++v) {
    p_.fTIFF_PhotometInterpret = TIOTIFFPhotometInterpret(v);
    EXPECT_EQ(p_.GetProperty("TIFF_PHOTOMETINTEPRETSTR"), kPhotometric[v]);
  }
  p_.fTIFF_PhotometInterpret = TIOTIFFPhotometInterpret(99);
  // An unknown photometric value gives an empty text, unlike an unknown compression, which is
  // named.
  EXPECT_EQ(p_.GetProperty("TIFF_PHOTOMETINTEPRETSTR"), "");
}

TEST_P(ParamsByName, FileTypeIsReadOnly) {
  p_.SetProperty("FILETYPE", "3");
  EXPECT_EQ(p_.FileType(), 0);
  EXPECT_EQ(p_.GetProperty("FILETYPESTR"), p_.FileTypeStr());
}

TEST_P(ParamsByName, PaletteEntriesInsideThePaletteOnly) {
  // The text lists the parts in the reverse of the TRGB initializer order: {4, 5, 6} reads as
  // "6,5,4". Writing reverses them too, so "10, 20, 30" is stored as {30, 20, 10}.
  EXPECT_EQ(p_.GetProperty("COLORMAPITEM1"), "6,5,4");
  EXPECT_EQ(p_.GetProperty("COLORMAPITEM"), "3,2,1");
  // An index that is not a number, or too long to be one, names entry 0.
  EXPECT_EQ(p_.GetProperty("colormapitemX"), "3,2,1");
  EXPECT_EQ(p_.GetProperty("COLORMAPITEM99999999999"), "3,2,1");
  p_.SetProperty("COLORMAPITEM1", "10, 20, 30");
  EXPECT_EQ(p_.ColorMap()[1], (TRGB{30, 20, 10}));
  // The palette has two entries, so 2 is the first index outside. The largest 32-bit index would
  // overflow if one were added to it before the comparison. Writes to these names must not extend
  // the palette.
  for (const char* outside : {"COLORMAPITEM2", "COLORMAPITEM-1", "COLORMAPITEM2147483647"}) {
    EXPECT_EQ(p_.GetProperty(outside), kInvalid) << outside;
    p_.SetProperty(outside, "1,1,1");
  }
  EXPECT_EQ(p_.ColorMapCount(), 2);
  p_.FreeColorMap();
  // Once the palette is gone even entry 0 lies outside it.
  EXPECT_EQ(p_.GetProperty("COLORMAPITEM0"), kInvalid);
}

TEST_P(ParamsByName, AbortFlagNeedsAnOwner) {
  // The flag is kept by the owner, so writing it here shows up there; without an owner there is
  // nothing to read or set.
  p_.SetProperty("ABORTING", "1");
  EXPECT_TRUE(owner_.Abort);
  EXPECT_EQ(p_.GetProperty("ABORTING"), "1");
  TIOParamsVals orphan;
  EXPECT_EQ(orphan.GetProperty("ABORTING"), kInvalid);
  orphan.SetProperty("ABORTING", "1");  // must not crash
}

TEST_P(ParamsByName, TGADateInTheShortDateForm) {
  p_.SetTGA_Date(EncodeDate(2012, 3, 14));
  // The text comes from the object itself because the short date form may vary with the locale.
  const std::string text = p_.GetProperty("TGA_DATE");
  EXPECT_FALSE(text.empty());
  // Moves to another date first, so that the comparison below proves the text was parsed.
  p_.SetTGA_Date(EncodeDate(2000, 1, 1));
  p_.SetProperty("TGA_DATE", text);
  EXPECT_EQ(p_.TGA_Date(), EncodeDate(2012, 3, 14));
  p_.SetProperty("TGA_DATE", "not a date");
  // Unlike numbers, an unreadable date has no fallback value; the previous date stays.
  EXPECT_EQ(p_.TGA_Date(), EncodeDate(2012, 3, 14));
}

// Test names may hold just letters, digits and underscores, which rules out the locale's own name
// with its point and hyphen, so a plain word is derived from the first letter.
INSTANTIATE_TEST_SUITE_P(Locales, ParamsByName, ::testing::Values("C", "de_DE.UTF-8"),
                         [](const auto& info) { return std::string(info.param[0] == 'C' ? "C" : "German"); });

TEST(ParamsNames, EveryNameIsServed) {
  TFakeParamsOwner owner;
  // An owner and one palette entry are supplied because the abort flag and the palette names
  // answer only when these exist.
  TIOParamsVals p(&owner);
  p.fColorMap = {TRGB{}};
  auto served = [&](std::string_view name) { return p.GetProperty(name) != kInvalid; };
  size_t total = 0;
  for (std::string_view n : kIntegers) total += served(n);
  for (const EnumName& e : kEnumerations) total += served(e.name);
  for (std::string_view n : kBooleans) total += served(n);
  for (std::string_view n : kDecimals) total += served(n);
  for (std::string_view n : kTexts) total += served(n);
  for (std::string_view n : kColors) total += served(n);
  for (std::string_view n : kReadOnly) total += served(n);
  for (std::string_view n : kSpecial) total += served(n);
  // The number guards the lists themselves: a name dropped from a list would otherwise go untested
  // in silence. Adding a name means raising this total.
  EXPECT_EQ(total, 255u);
}

}  // namespace
