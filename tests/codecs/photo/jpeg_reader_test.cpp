// The JPEG reader around the library: where the image starts, what the parameters say,
// scaled and partial decoding, markers and profiles, and damaged data.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "codecs/photo/exif/exif_block.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "codecs/photo/jpeg/jpeg_error.h"
#include "codecs/photo/jpeg/jpeg_reader.h"
#include "imagebase/cms/cms_builtin_cmyk.h"
#include "imagebase/cms/icc.h"
#include "platform/pximage/global_settings.h"
#include "tests/codecs/photo/jpeg_test_files.h"
#include "tests/support/jpeg_segments.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using jpegtest::Decode;
using jpegtest::DecodeOptions;

// Encodes a test picture with our own writer at quality 90. The defaults give a YCbCr file that is
// not progressive, which the tests that cut, patch or split the bytes start from.
Bytes MakeJpeg(int width, int height, TIOJPEGColorspace space = ioJPEG_YCbCr, bool progressive = false) {
  TPxBitmap bitmap = jpegtest::FromPnm(jpegtest::TestPicture(width, height));
  TIOParamsVals params;
  params.SetJPEG_ColorSpace(space);
  params.SetJPEG_Progressive(progressive);
  params.SetJPEG_Quality(90);
  return jpegtest::Encode(bitmap, params);
}

// Wraps raw bytes in a string so that EXPECT_EQ compares length and content together. The length
// is passed explicitly because samples and marker data may contain zero bytes.
std::string Text(const Byte* data, size_t len) { return std::string(reinterpret_cast<const char*>(data), len); }

TEST(JpegReader, FindsTheImageWithinTheFirstHundredAndFiftyBytes) {
  const Bytes jpeg = MakeJpeg(40, 30);
  for (const size_t junk : {0u, 1u, 100u, 149u, 150u, 400u}) {
    // The filler is 0x20, so it holds no 0xFF that could pass for the start of a marker. 149 and
    // 150 straddle the limit: an image at offset 149 is found, one at offset 150 is not.
    Bytes file(junk, 0x20);
    file.insert(file.end(), jpeg.begin(), jpeg.end());
    TIOParamsVals params;
    // A width no test image has: if it is still there after a failed search, the reader left the
    // parameters untouched.
    params.SetWidth(1234);
    const jpegtest::DecodeResult r = Decode(file, params);
    const bool found = junk < 150;
    EXPECT_EQ(r.aborted, !found) << junk;
    EXPECT_EQ(params.Width(), found ? 40 : 1234) << junk;
    EXPECT_EQ(r.rows, found ? 30 : 0) << junk;
  }
}

// The JFIF header's unit and densities patched into a file of ours.
Bytes WithJfif(const Bytes& jpeg, Byte unit, Word x, Word y, bool drop_jfif = false) {
  // Relies on our writer putting the JFIF segment first, which the check below confirms. Dropping
  // that marker gives a file with no density information at all.
  bwtest::JpegParts parts;
  bwtest::SplitJpeg(jpeg, parts);
  EXPECT_EQ(parts.markers.GetMarkerType(0), JPEG_APP0);
  if (drop_jfif) {
    parts.markers.DeleteMarker(0);
  } else {
    // The data is copied out first, so the patched bytes do not live in the list's own memory
    // while SetMarker replaces the entry.
    std::vector<Byte> app0(parts.markers.GetMarkerData(0), parts.markers.GetMarkerData(0) + parts.markers.GetMarkerLength(0));
    // Offsets count from the identifier: five bytes of JFIF with its zero, two of version, then
    // the unit at 7. The densities follow as big-endian words, so 300 is stored as 0x01, 0x2C.
    app0[7] = unit;
    app0[8] = Byte(x >> 8), app0[9] = Byte(x);
    app0[10] = Byte(y >> 8), app0[11] = Byte(y);
    parts.markers.SetMarker(0, JPEG_APP0, app0.data(), Word(app0.size()));
  }
  return bwtest::JoinJpeg(parts.markers, parts.rest);
}

TEST(JpegReader, ResolutionFromTheJfifHeaderOrTheDefaultWhenItGivesNone) {
  struct Case {
    const char* name;
    Byte unit;
    Word x, y;
    bool drop;
    Integer dpi_x, dpi_y;
  };
  const Bytes jpeg = MakeJpeg(16, 16);
  // The one default is expected on both axes. It is read from the settings, not written as a
  // number, so the test holds for whatever value is configured.
  const Integer def = PxGlobalSettings().DefaultDPIX;
  // Densities per centimetre are multiplied by 2.54 and the fraction is dropped: 118 gives 299.72
  // and so 299, 40 gives 101.6 and so 101. Unit 0 states only an aspect ratio, so it falls back to
  // the default just as a zero density or an unknown unit does.
  for (const Case& c : {Case{"inch", 1, 300, 200, false, 300, 200}, Case{"centimetre", 2, 118, 40, false, 299, 101},
                        Case{"aspectOnly", 0, 1, 1, false, def, def}, Case{"zeroDensity", 1, 0, 0, false, def, def},
                        Case{"unknownUnit", 7, 50, 50, false, def, def}, Case{"noJfif", 0, 0, 0, true, def, def}}) {
    TIOParamsVals params;
    const jpegtest::DecodeResult r = Decode(WithJfif(jpeg, c.unit, c.x, c.y, c.drop), params);
    ASSERT_FALSE(r.aborted) << c.name;
    EXPECT_EQ(params.DpiX(), c.dpi_x) << c.name;
    EXPECT_EQ(params.DpiY(), c.dpi_y) << c.name;
  }
}

TEST(JpegReader, ExifResolutionStandsInOnlyForAMissingJfifResolution) {
  struct Case {
    const char* name;
    bool jfif;
    Double x, y;
    Integer unit;
    Integer dpi_x, dpi_y;  // from 300 x 300 before
  };
  // The two axes are accepted or refused together: with x at 0, a usable 72 for y is ignored as
  // well and both stay at 300. 28.35 per centimetre is 72.009 per inch, hence 72, and unit 1 is
  // taken as it stands. NaN has to be refused before any conversion, because turning it into an
  // integer is undefined in C++.
  for (const Case& c : {Case{"perInch", false, 72, 72, 2, 72, 72}, Case{"perCentimetre", false, 28.35, 28.35, 3, 72, 72},
                        Case{"unitNone", false, 96, 150, 1, 96, 150}, Case{"jfifWins", true, 72, 72, 2, 300, 300},
                        Case{"zero", false, 0, 72, 2, 300, 300}, Case{"huge", false, 1e12, 72, 2, 300, 300},
                        Case{"notANumber", false, std::nan(""), 72, 2, 300, 300}}) {
    Integer x = 300, y = 300;
    ApplyExifResolution(c.jfif, c.x, c.y, c.unit, x, y);
    EXPECT_EQ(x, c.dpi_x) << c.name;
    EXPECT_EQ(y, c.dpi_y) << c.name;
  }
}

// Files whose resolution exiftool set in the JFIF header and the EXIF block: the EXIF one
// stands in only when the JFIF header gives no real resolution.
TEST(JpegReader, ExifResolutionOfAnExiftoolFileReplacesOnlyAnAspectRatio) {
  // Without exiftool the test fails here instead of passing unnoticed.
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool"}));
  struct Case {
    const char* name;
    const char* tags;
    Integer dpi_x, dpi_y;
  };
  const Case cases[] = {
      {"aspectAndInches", "-JFIF:ResolutionUnit=None -JFIF:XResolution=1 -JFIF:YResolution=1 "
                          "-EXIF:ResolutionUnit=inches -EXIF:XResolution=72 -EXIF:YResolution=96", 72, 96},
      {"aspectAndCentimetres", "-JFIF:ResolutionUnit=None -JFIF:XResolution=1 -JFIF:YResolution=1 "
                               "-EXIF:ResolutionUnit=cm -EXIF:XResolution=28.35 -EXIF:YResolution=28.35", 72, 72},
      {"jfifInches", "-JFIF:ResolutionUnit=inches -JFIF:XResolution=300 -JFIF:YResolution=300 "
                     "-EXIF:ResolutionUnit=inches -EXIF:XResolution=72 -EXIF:YResolution=72", 300, 300},
  };
  bwtest::TempDir dir;
  const std::string base = dir.file("base.jpg");
  // All cases start from this one file. exiftool writes its result to the path after -o and leaves
  // the source as it is, so no case sees the tags of another.
  bwtest::WriteFileBytes(base, MakeJpeg(16, 16));
  for (const Case& c : cases) {
    const std::string path = dir.file(std::string(c.name) + ".jpg");
    const bwtest::CommandResult made =
        bwtest::Run(std::string("exiftool -q ") + c.tags + " -o " + bwtest::Quote(path) + " " + bwtest::Quote(base), true);
    ASSERT_EQ(made.exit_code, 0) << c.name << ": " << made.out;
    TIOParamsVals params;
    const jpegtest::DecodeResult r = jpegtest::DecodeFile(path, params);
    ASSERT_FALSE(r.aborted) << c.name;
    // Shows that the EXIF block was read. In the jfifInches case this proves that its 72 was seen
    // and passed over, not merely missed.
    EXPECT_TRUE(params.EXIF_HasEXIFData()) << c.name;
    EXPECT_EQ(params.DpiX(), c.dpi_x) << c.name;
    EXPECT_EQ(params.DpiY(), c.dpi_y) << c.name;
  }
}

TEST(JpegReader, AutomaticScaleIsTheSmallestThatCoversTheWantedSize) {
  struct Case {
    Integer w, h, want_w, want_h;
    int denominator;
  };
  // Both sides must be covered. 4000 x 3000 for 600 x 400 is 500 wide at 1/8, too narrow, and 1000
  // x 750 at 1/4, so 4 is chosen. 100 x 80 for 13 x 10 shows that 12.5 is not rounded up to 13 in
  // the choice. A wanted side of 0 gives the full size.
  for (const Case& c : {Case{4000, 3000, 160, 120, 8}, Case{4000, 3000, 600, 400, 4}, Case{4000, 3000, 1000, 1000, 2},
                        Case{4000, 3000, 3000, 2000, 1}, Case{4000, 3000, 0, 120, 1}, Case{100, 80, 13, 10, 4},
                        Case{100, 80, 12, 11, 4}, Case{100, 80, 200, 10, 1}})
    EXPECT_EQ(JpegScaleDenominator(ioJPEG_AUTOCALC, c.w, c.h, c.want_w, c.want_h), c.denominator)
        << c.w << "x" << c.h << " for " << c.want_w << "x" << c.want_h;
  // An explicit scale is taken as given; the wanted size, here zero, plays no part in it.
  EXPECT_EQ(JpegScaleDenominator(ioJPEG_QUARTER, 10, 10, 0, 0), 4);

  TIOParamsVals params;
  params.SetJPEG_Scale(ioJPEG_AUTOCALC);
  // Width and height carry the wanted size into the decode and the decoded size out of it. 300 / 8
  // is 37.5, which covers the wanted 37, and the library then rounds the real height up to 38.
  params.SetWidth(50);
  params.SetHeight(37);
  const jpegtest::DecodeResult r = Decode(MakeJpeg(400, 300), params);
  ASSERT_FALSE(r.aborted);
  EXPECT_EQ(params.JPEG_Scale_Used(), 8);
  EXPECT_EQ(r.bitmap.Width(), 50);
  EXPECT_EQ(r.bitmap.Height(), 38);
  EXPECT_EQ(params.OriginalWidth(), 400);
  EXPECT_EQ(params.OriginalHeight(), 300);
}

TEST(JpegReader, PreviewGivesTheFullSizeAndNoPixels) {
  TIOParamsVals params;
  // The scale is reported as used, yet width and height must stay 120 x 72 and not shrink to 15 x
  // 9: a preview describes the file, not the bitmap a decode would give.
  params.SetJPEG_Scale(ioJPEG_EIGHTH);
  DecodeOptions preview;
  preview.Preview = true;
  const jpegtest::DecodeResult r = Decode(MakeJpeg(120, 72, ioJPEG_GRAYLEV, true), params, preview);
  EXPECT_FALSE(r.aborted);
  EXPECT_EQ(r.rows, 0);
  EXPECT_TRUE(r.bitmap.IsEmpty());
  EXPECT_EQ(params.Width(), 120);
  EXPECT_EQ(params.Height(), 72);
  EXPECT_EQ(params.JPEG_Scale_Used(), 8);
  EXPECT_EQ(params.JPEG_ColorSpace(), ioJPEG_GRAYLEV);
  EXPECT_EQ(params.SamplesPerPixel(), 1);
  EXPECT_TRUE(params.JPEG_Progressive());
}

TEST(JpegReader, MaxRowsStopsEarlyWithoutFailure) {
  // The two kinds stop in different states: a baseline file has been read only part of the way,
  // while a progressive one needs its scans gathered before complete rows can come out.
  for (const bool progressive : {false, true}) {
    const Bytes jpeg = MakeJpeg(64, 100, ioJPEG_YCbCr, progressive);
    TIOParamsVals full_params, params;
    const jpegtest::DecodeResult full = Decode(jpeg, full_params);
    DecodeOptions o;
    // libjpeg raises an error when a decompression is finished with rows still unread, so leaving
    // after 16 of 100 rows must not end that way. The checks on the abort flag and the warning
    // count guard this.
    o.MaxRows = 16;
    const jpegtest::DecodeResult r = Decode(jpeg, params, o);
    EXPECT_EQ(r.rows, 16);
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(params.JPEG_WarningTot(), 0);
    for (int y = 0; y < 16; ++y) {
      EXPECT_EQ(Text(r.bitmap.GetScanLine(y), 64 * 3), Text(full.bitmap.GetScanLine(y), 64 * 3)) << y;
    }
  }
}

// The positional form hands every argument to the option of its place: each case sets
// options that change what is decoded, so a misplaced argument changes the result.
TEST(JpegReader, ThePositionalFormReadsLikeTheOptionsItSpellsOut) {
  struct Case {
    const char* name;
    TIOJPEGColorspace space;
    DecodeOptions options;
  };
  const Case cases[] = {
      {"defaults", ioJPEG_YCbCr, {}},
      {"preview", ioJPEG_YCbCr, {.Preview = true}},
      {"raw YCbCr", ioJPEG_YCbCr, {.RawComponents = true}},
      {"raw RGB", ioJPEG_RGB, {.RawComponents = true}},
      {"inverted CMYK", ioJPEG_CMYK, {.InvertCMYK = true}},
      {"native CMYK", ioJPEG_CMYK, {.NativePixelFormat = true}},
      {"native gray, no metadata", ioJPEG_GRAYLEV, {.ReadMetadata = false, .NativePixelFormat = true}},
      {"first rows, profile kept", ioJPEG_YCbCr, {.ReleaseICC = false, .ReadICC = false, .MaxRows = 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes jpeg = MakeJpeg(24, 20, c.space);
    // The form with named options supplies the expected result; the same bytes and values then go
    // through the positional form with fresh parameters and a fresh bitmap.
    TIOParamsVals by_options;
    const jpegtest::DecodeResult expected = Decode(jpeg, by_options, c.options);

    TPxMemStream stream(jpeg.data(), Int64(jpeg.size()));
    TIOParamsVals by_place;
    TPxBitmap bitmap;
    TAbortFlag abort{false};
    TProgressRec progress;
    progress.Aborting = &abort;
    const DecodeOptions& o = c.options;
    // Most of these arguments are neighbouring flags, and an integer converts to bool silently, so
    // the compiler would accept two swapped places. Comparing the results is what reveals a wrong
    // order.
    const Integer rows = DecodeJpeg(stream, nullptr, bitmap, by_place, progress, o.Preview, o.RawComponents,
                                    o.ReadMetadata, o.InvertCMYK, o.ReleaseICC, o.ReadICC, o.MaxRows,
                                    o.NativePixelFormat);
    // Without this, two decodes that failed alike would count as agreement.
    ASSERT_FALSE(expected.aborted);
    EXPECT_FALSE(abort.load());
    EXPECT_EQ(rows, expected.rows);
    EXPECT_EQ(bitmap.PixelFormat(), expected.bitmap.PixelFormat());
    ASSERT_EQ(bitmap.Width(), expected.bitmap.Width());
    ASSERT_EQ(bitmap.Height(), expected.bitmap.Height());
    // The loop runs over the delivered rows: none for the preview, 9 for the case with MaxRows,
    // where the remaining rows of the bitmap are not compared.
    for (int y = 0; y < rows; ++y)
      EXPECT_EQ(Text(bitmap.GetScanLine(y), size_t(bitmap.RowLen())),
                Text(expected.bitmap.GetScanLine(y), size_t(expected.bitmap.RowLen())))
          << y;
  }
}

// The plain native decode serves as the source for both expectations, so the option is tested
// against samples it had no part in.
TEST(JpegReader, InvertCmykInvertsEverySampleOfEveryPixel) {
  const Bytes jpeg = MakeJpeg(37, 5, ioJPEG_CMYK);
  TIOParamsVals native_params, inverted_params;
  DecodeOptions native;
  native.NativePixelFormat = true;
  const jpegtest::DecodeResult n = Decode(jpeg, native_params, native);
  DecodeOptions invert;
  invert.InvertCMYK = true;
  const jpegtest::DecodeResult i = Decode(jpeg, inverted_params, invert);
  ASSERT_FALSE(n.aborted);
  ASSERT_FALSE(i.aborted);
  ASSERT_EQ(i.bitmap.PixelFormat(), px24RGB);
  // The native container keeps the inverted samples too.
  TIOParamsVals native_inverted_params;
  DecodeOptions native_inverted = native;
  native_inverted.InvertCMYK = true;
  const jpegtest::DecodeResult ni = Decode(jpeg, native_inverted_params, native_inverted);
  ASSERT_FALSE(ni.aborted);
  ASSERT_EQ(ni.bitmap.PixelFormat(), pxCMYK);
  for (int y = 0; y < 5; ++y) {
    std::vector<Byte> cmyk(n.bitmap.GetScanLine(y), n.bitmap.GetScanLine(y) + 37 * 4);
    // The inversion comes before the conversion to RGB: a sample of 40 becomes 215 and only then
    // enters CmykRowToRgb. Inverting the finished RGB row instead would generally give other
    // colours, because the fourth sample acts on the other three.
    for (Byte& b : cmyk) b = Byte(255 - b);
    EXPECT_EQ(Text(ni.bitmap.GetScanLine(y), 37 * 4), Text(cmyk.data(), cmyk.size())) << y;
    std::vector<Byte> expected(37 * 3);
    CmykRowToRgb(cmyk.data(), expected.data(), 37, nullptr);
    EXPECT_EQ(Text(i.bitmap.GetScanLine(y), 37 * 3), Text(expected.data(), expected.size())) << y;
  }
}

TEST(JpegReader, KeepsMarkersInFileOrderExceptTheFirstApp0) {
  bwtest::JpegParts parts;
  bwtest::SplitJpeg(MakeJpeg(16, 16), parts);
  const std::string second = "JFXX second", com = "comment", app15 = "fifteen";
  // These are appended after the JFIF segment, so the file holds APP0, APP15, APP0, COM. The order
  // is deliberately not sorted by type, and the second APP0 shows that only the leading one is
  // left out of the list.
  parts.markers.AddMarker(JPEG_APP0 + 15, app15.data(), Word(app15.size()));
  parts.markers.AddMarker(JPEG_APP0, second.data(), Word(second.size()));
  parts.markers.AddMarker(JPEG_COM, com.data(), Word(com.size()));
  TIOParamsVals params;
  const jpegtest::DecodeResult r = Decode(bwtest::JoinJpeg(parts.markers, parts.rest), params);
  ASSERT_FALSE(r.aborted);
  const TPxMarkerList& list = params.JPEG_MarkerList();
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetMarkerType(0), JPEG_APP0 + 15);
  EXPECT_EQ(list.GetMarkerType(1), JPEG_APP0);
  EXPECT_EQ(Text(list.GetMarkerData(1), list.GetMarkerLength(1)), second);
  EXPECT_EQ(Text(list.GetMarkerData(2), list.GetMarkerLength(2)), com);
}

std::string IccChunk(Byte sequence, Byte count, const Byte* data, size_t len) {
  // The explicit length of 12 keeps the zero that ends the identifier; building the string from
  // the literal alone would stop before it. With the sequence number and the count, the header
  // comes to 14 bytes.
  return std::string("ICC_PROFILE\0", 12) + char(sequence) + char(count) + Text(data, len);
}

TEST(JpegReader, AssemblesTheProfileFromChunksInAnyOrderSkippingBrokenOnes) {
  size_t length = 0;
  const Byte* profile = BuiltinCmykProfileBytes(length);
  ASSERT_NE(profile, nullptr);
  const size_t third = length / 3;
  bwtest::JpegParts parts;
  bwtest::SplitJpeg(MakeJpeg(16, 16), parts);
  // The last chunk also takes what the division by three leaves over, so the three together give
  // every byte of the profile.
  const std::string c3 = IccChunk(3, 3, profile + 2 * third, length - 2 * third);
  const std::string c1 = IccChunk(1, 3, profile, third);
  const std::string c2 = IccChunk(2, 3, profile + third, third);
  const std::string zero = IccChunk(0, 3, profile, 10);           // sequence numbers start at 1
  const std::string cut = std::string("ICC_PROFILE\0", 12) + "\x02";  // no room for its count
  // The good chunks come as 3, 1, 2 with the broken ones between them. Joining them in file order,
  // or stopping at the first broken one, would fail the byte comparison further down.
  for (const std::string* chunk : {&zero, &c3, &cut, &c1, &c2})
    parts.markers.AddMarker(JPEG_APP2, chunk->data(), Word(chunk->size()));
  const Bytes file = bwtest::JoinJpeg(parts.markers, parts.rest);

  Bytes shifted(7, 0);
  shifted.insert(shifted.end(), file.begin(), file.end());
  TMemoryStream shifted_stream;
  shifted_stream.Write(shifted.data(), Int64(shifted.size()));
  // The image starts at 7, not at 0, so the check of the position tells a real restore from a
  // rewind to the beginning, and the profile is found only by reading from where the stream
  // stands.
  shifted_stream.SetPosition(7);
  TIOParamsVals params;
  ReadJpegIccProfile(shifted_stream, params);
  EXPECT_EQ(shifted_stream.Position(), 7);
  const TPxICC& icc = params.InputICCProfile();
  EXPECT_EQ(Text(icc.Raw(), size_t(icc.RawLength())), Text(profile, length));
  EXPECT_TRUE(icc.IsValid());

  // The full decode has to gather the same chunks as the profile-only reading above.
  TIOParamsVals decoded;
  EXPECT_FALSE(Decode(file, decoded).aborted);
  EXPECT_EQ(decoded.InputICCProfile().RawLength(), Integer(length));
}

// An RGB profile with linear tone curves: far enough from sRGB that rows converted through
// it cannot be mistaken for unconverted ones.
Bytes LinearRgbProfile() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  // The primaries are those of sRGB and the white point is close to its own, so the tone curve
  // makes the difference: a gamma of 1.0 where sRGB has a curved response.
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  // One curve stands for all three channels. The profile gets its own copies, so the curve is
  // freed once at the end, not once for each entry of the array.
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  // With a null buffer lcms only reports the size needed; the second call fills a buffer of
  // exactly that size.
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(linear);
  return bytes;
}

class ColourManagedRead : public ::testing::Test {
 protected:
  // Colour management is a global setting that the test switches both ways, so the earlier value
  // is put back for the tests that follow.
  void SetUp() override { saved_ = PxGlobalSettings().EnableCMS; }
  void TearDown() override { PxGlobalSettings().EnableCMS = saved_; }
  bool saved_ = false;
};

// With colour management on, rows go through the embedded profile to sRGB; the transform
// is released after the image, the profile marked applied and its chunks dropped from the
// markers, so that a later save does not tag converted pixels with the old profile.
TEST_F(ColourManagedRead, RowsGoThroughTheEmbeddedProfileWhichIsThenReleased) {
  size_t cmyk_length = 0;
  const Byte* cmyk_profile = BuiltinCmykProfileBytes(cmyk_length);
  ASSERT_NE(cmyk_profile, nullptr);
  struct Case {
    const char* name;
    TIOJPEGColorspace space;
    Bytes profile;
    TPxColorSpace rows;  // the form the plain decode delivers
  };
  const std::vector<Case> cases = {{"cmyk", ioJPEG_CMYK, Bytes(cmyk_profile, cmyk_profile + cmyk_length), pxcmsCMYK},
                                   {"ycbcr", ioJPEG_YCbCr, LinearRgbProfile(), pxcmsBGR}};
  for (const Case& c : cases) {
    TPxBitmap bitmap = jpegtest::FromPnm(jpegtest::TestPicture(45, 23));
    TIOParamsVals out;
    out.SetJPEG_ColorSpace(c.space);
    out.InputICCProfile().LoadFromBuffer(c.profile.data(), Integer(c.profile.size()));
    // The comment is the control: it must survive when the profile chunks are removed, which shows
    // that the marker list was not simply emptied.
    const std::string comment = "kept";
    out.JPEG_MarkerList().AddMarker(JPEG_COM, comment.data(), Word(comment.size()));
    const Bytes jpeg = jpegtest::Encode(bitmap, out);
    ASSERT_FALSE(jpeg.empty()) << c.name;

    // This decode supplies unconverted rows in the file's own layout, four samples a pixel for
    // CMYK and three for YCbCr, from which the expected picture is computed.
    PxGlobalSettings().EnableCMS = false;
    TIOParamsVals plain_params;
    DecodeOptions native;
    native.NativePixelFormat = true;
    const jpegtest::DecodeResult plain = Decode(jpeg, plain_params, native);
    ASSERT_FALSE(plain.aborted) << c.name;
    // Proves that the chunks are in the file and are kept without a conversion, so their absence
    // after the managed decode is the effect of that conversion.
    EXPECT_GE(plain_params.JPEG_MarkerList().IndexOf(JPEG_APP2), 0) << c.name;
    TPxICC source, srgb;
    source.LoadFromBuffer(c.profile.data(), Integer(c.profile.size()));
    srgb.Assign_sRGBProfile();
    TPxBitmap expected(45, 23, px24RGB);
    // The expected rows are converted one by one, outside the reader, from the same profile to
    // sRGB. The managed decode must match them byte for byte.
    for (int y = 0; y < 23; ++y)
      ASSERT_TRUE(source.Transform(&srgb, c.rows, pxcmsBGR, 0, 0, plain.bitmap.GetScanLine(y),
                                   expected.GetScanLine(y), 45));

    PxGlobalSettings().EnableCMS = true;
    TIOParamsVals params;
    const jpegtest::DecodeResult managed = Decode(jpeg, params);
    ASSERT_FALSE(managed.aborted) << c.name;
    ASSERT_EQ(managed.bitmap.PixelFormat(), px24RGB);
    EXPECT_EQ(Text(managed.bitmap.Bits(), managed.bitmap.BitsSize()), Text(expected.Bits(), expected.BitsSize()))
        << c.name;
    // The check makes sense only for equal layouts: the plain CMYK bitmap has four bytes a pixel
    // and would differ from the 24-bit result even if no profile had been applied.
    if (c.rows == pxcmsBGR)
      EXPECT_NE(Text(managed.bitmap.Bits(), managed.bitmap.BitsSize()), Text(plain.bitmap.Bits(), plain.bitmap.BitsSize()))
          << c.name;
    EXPECT_TRUE(params.InputICCProfile().IsApplied()) << c.name;
    EXPECT_FALSE(params.InputICCProfile().IsTransforming()) << c.name;
    EXPECT_EQ(params.JPEG_MarkerList().IndexOf(JPEG_APP2), -1) << c.name;
    EXPECT_GE(params.JPEG_MarkerList().IndexOf(JPEG_COM), 0) << c.name;
  }
}

// Splits a baseline file of ours into a table-only datastream and the abbreviated image.
void SplitTables(const Bytes& jpeg, Bytes& tables, Bytes& image) {
  // Each part opens with its own start-of-image marker, since a table-only stream must be a
  // complete datastream. The copying therefore begins after the two marker bytes of the source.
  tables = {0xFF, 0xD8};
  image = {0xFF, 0xD8};
  size_t pos = 2;
  // Walks the segments up to the start of scan (0xDA). Beyond its header comes entropy-coded data
  // without a length, so the walk cannot go on; everything from there is copied to the image in
  // one piece.
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA) {
    // The stored length counts its own two bytes but not the marker. A quantization table with 64
    // one-byte entries stores 67 and takes 69 bytes in the file, hence the step of 2 + len.
    const size_t len = size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
    // 0xDB holds quantization tables and 0xC4 Huffman tables. Other segments, such as the frame
    // header, stay with the image.
    Bytes& to = (jpeg[pos + 1] == 0xDB || jpeg[pos + 1] == 0xC4) ? tables : image;
    to.insert(to.end(), jpeg.begin() + long(pos), jpeg.begin() + long(pos + 2 + len));
    pos += 2 + len;
  }
  tables.insert(tables.end(), {0xFF, 0xD9});
  image.insert(image.end(), jpeg.begin() + long(pos), jpeg.end());
}

TEST(JpegReader, ReadsTablesFromTheirOwnStreamFirst) {
  const Bytes jpeg = MakeJpeg(48, 40);
  Bytes tables, image;
  SplitTables(jpeg, tables, image);
  TIOParamsVals full_params;
  const jpegtest::DecodeResult full = Decode(jpeg, full_params);

  TMemoryStream tables_stream, image_stream;
  tables_stream.Write(tables.data(), Int64(tables.size()));
  image_stream.Write(image.data(), Int64(image.size()));
  // The second pass decodes the same image alone and must abort, because its components refer to
  // quantization tables it does not contain. This shows that the first pass really took them from
  // the other stream. Both streams are shared by the passes and so are set back each time.
  for (const bool with_tables : {true, false}) {
    tables_stream.SetPosition(0);
    image_stream.SetPosition(0);
    TIOParamsVals params;
    TPxBitmap bitmap;
    TAbortFlag abort{false};
    TProgressRec progress;
    progress.Aborting = &abort;
    const Integer rows = DecodeJpeg(image_stream, bitmap, params, progress,
                                    {.Tables = with_tables ? &tables_stream : nullptr});
    EXPECT_EQ(abort.load(), !with_tables);
    if (with_tables) {
      EXPECT_EQ(rows, 40);
      EXPECT_EQ(Text(bitmap.Bits(), bitmap.BitsSize()), Text(full.bitmap.Bits(), full.bitmap.BitsSize()));
    }
  }
}

TEST(JpegReader, DamagedDataEndsWithTheAbortFlagOrCountedWarnings) {
  const Bytes jpeg = MakeJpeg(64, 64, ioJPEG_YCbCr);
  const Bytes progressive = MakeJpeg(64, 64, ioJPEG_YCbCr, true);
  struct Case {
    const char* name;
    Bytes data;
    bool aborted;
    bool warned;
  };
  Bytes corrupt = jpeg;
  // An exclusive-or with a non-zero value is certain to change the byte. Every third byte over a
  // stretch of 40 is hit, 14 in all, beginning at the middle of the file.
  for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 40; i += 3) corrupt[i] ^= 0x5A;
  Bytes wrong_marker = jpeg;
  wrong_marker[3] = 0xC3;  // a lossless frame instead of the JFIF marker
  // The dividing line is whether a usable header was read. Damage in the headers, or no image at
  // all, aborts; damage in the scan data is something libjpeg can carry on through with warnings.
  const std::vector<Case> cases = {
      {"empty", {}, true, false},
      {"signatureOnly", {0xFF, 0xD8, 0xFF}, true, false},
      {"cutInHeader", Bytes(jpeg.begin(), jpeg.begin() + 100), true, false},
      {"cutInScan", Bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() * 2 / 3)), false, true},
      {"cutInProgressiveScan", Bytes(progressive.begin(), progressive.begin() + long(progressive.size() / 2)), false, true},
      {"corruptScan", corrupt, false, true},
      {"junk", Bytes(300, 0x55), true, false},
      {"badSegment", wrong_marker, true, false},
  };
  for (const Case& c : cases) {
    TIOParamsVals params;
    jpegtest::DecodeResult r;
    // No damage may let an exception out of the reader; failure is told through the abort flag
    // alone.
    ASSERT_NO_THROW(r = Decode(c.data, params)) << c.name;
    EXPECT_EQ(r.aborted, c.aborted) << c.name;
    EXPECT_EQ(params.JPEG_WarningTot() > 0, c.warned) << c.name;
    if (c.warned) {
      // A warned decode still delivers its full height, even where the data ended early.
      EXPECT_EQ(r.rows, 64) << c.name;
      EXPECT_EQ(r.bitmap.Height(), 64) << c.name;
      EXPECT_TRUE(JpegMessageText(params.JPEG_WarningCode()).find("JPEG") != std::string::npos)
          << c.name << ": " << JpegMessageText(params.JPEG_WarningCode());
    }
  }
}

TEST(JpegReader, LibraryMessagesKeepTheirTextsWithoutParameters) {
  struct Case {
    int code;
    const char* text;
  };
  // The texts are looked up by number alone, so each place where the library would insert a value
  // shows a question mark. 123 and 124 mark the upper end of the table: the first has its own
  // text, the second, like -1, falls back to the general one.
  for (const Case& c : {Case{0, "Bogus message code ?"}, Case{42, "Empty input file"},
                        Case{43, "Premature end of input file"}, Case{53, "Not a JPEG file: starts with ?"},
                        Case{54, "Insufficient memory (case ?)"}, Case{60, "Unsupported JPEG process: SOF type ?"},
                        Case{67, "Application transferred too few scanlines"}, Case{73, ""}, Case{74, ""},
                        Case{116, "Corrupt JPEG data: ? extraneous bytes before marker ?"},
                        Case{123, "Application transferred too many scanlines"}, Case{124, "Corrupted"},
                        Case{-1, "Corrupted"}})
    EXPECT_EQ(JpegMessageText(c.code), c.text) << c.code;
}

TEST(JpegReader, TurnsTheImageByItsOrientationWhenAsked) {
  const Bytes jpeg = MakeJpeg(30, 20);
  TIOParamsVals plain_params;
  const jpegtest::DecodeResult plain = Decode(jpeg, plain_params);
  TIOParamsVals params;
  // The file is written without an orientation, so the value set here is the one applied.
  params.SetEXIF_Orientation(6);
  params.SetJPEG_EnableAdjustOrientation(true);
  const jpegtest::DecodeResult turned = Decode(jpeg, params);
  ASSERT_FALSE(turned.aborted);
  // The orientation is reset to 1 once the pixels are turned; left at 6, it would have the picture
  // turned a second time by whoever honours it next.
  EXPECT_EQ(params.EXIF_Orientation(), 1);
  ASSERT_EQ(turned.bitmap.Width(), 20);
  ASSERT_EQ(turned.bitmap.Height(), 30);
  EXPECT_EQ(params.Width(), 20);
  EXPECT_EQ(params.Height(), 30);
  // A quarter turn clockwise: the bottom-left pixel comes to the top-left.
  EXPECT_EQ(Text(turned.bitmap.GetScanLine(0), 3), Text(plain.bitmap.GetScanLine(19), 3));
  // The top-right pixel, column 29 of row 0, goes to the bottom-right, column 19 of row 29.
  // Together with the corner above, this excludes a turn the other way.
  EXPECT_EQ(Text(turned.bitmap.GetScanLine(29) + 19 * 3, 3), Text(plain.bitmap.GetScanLine(0) + 29 * 3, 3));
}

TEST(JpegReader, ExifThumbnailRequestWithoutThumbnailDecodesTheImage) {
  TIOParamsVals params;
  params.SetJPEG_GetExifThumbnail(true);
  // A size unlike that of the image, so that a leftover 7 x 9 box would be noticed. The request
  // flag must also outlast the fallback.
  params.SetWidth(7);
  params.SetHeight(9);
  const jpegtest::DecodeResult r = Decode(MakeJpeg(33, 21), params);
  EXPECT_FALSE(r.aborted);
  EXPECT_EQ(r.rows, 21);
  EXPECT_EQ(r.bitmap.Width(), 33);
  EXPECT_TRUE(params.JPEG_GetExifThumbnail());
}

// A file whose EXIF block carries a thumbnail: asked for it, the reader hands over the
// thumbnail without decoding the image, while the parameters describe the full image.
TEST(JpegReader, ExifThumbnailRequestDeliversTheThumbnailAndTheFullImageSizes) {
  TIOParamsVals tagged;
  tagged.SetEXIF_HasEXIFData(true);
  // The thumbnail is 40 x 30 and the image 160 x 120, so each size below tells which of the two it
  // came from.
  tagged.fEXIF_Bitmap = std::make_unique<TPxBitmap>(jpegtest::FromPnm(jpegtest::TestPicture(40, 30)));
  const std::vector<Byte> exif = EncodeExifBlock(tagged, true);
  ASSERT_FALSE(exif.empty());
  bwtest::JpegParts parts;
  bwtest::SplitJpeg(MakeJpeg(160, 120), parts);
  parts.markers.AddMarker(JPEG_APP1, exif.data(), Word(exif.size()));
  const Bytes file = bwtest::JoinJpeg(parts.markers, parts.rest);

  TIOParamsVals params;
  params.SetJPEG_GetExifThumbnail(true);
  const jpegtest::DecodeResult r = Decode(file, params);
  EXPECT_FALSE(r.aborted);
  // Rows count those of the main image, so a delivered thumbnail still gives 0; the bitmap's own
  // size shows that it was filled.
  EXPECT_EQ(r.rows, 0);
  EXPECT_EQ(r.bitmap.Width(), 40);
  EXPECT_EQ(r.bitmap.Height(), 30);
  EXPECT_EQ(params.Width(), 160);
  EXPECT_EQ(params.Height(), 120);
  EXPECT_TRUE(params.JPEG_GetExifThumbnail());
  EXPECT_TRUE(params.EXIF_HasEXIFData());

  // Not asked for, the same file gives the image.
  TIOParamsVals full_params;
  const jpegtest::DecodeResult full = Decode(file, full_params);
  EXPECT_EQ(full.rows, 120);
  EXPECT_EQ(full.bitmap.Width(), 160);
}

TEST(JpegReader, ReportsProgressOncePerPercentage) {
  // At 300 rows, three rows fall on each percentage. A reader that reported after every row would
  // repeat its values.
  const Bytes jpeg = MakeJpeg(16, 300);
  TMemoryStream stream;
  stream.Write(jpeg.data(), Int64(jpeg.size()));
  stream.SetPosition(0);
  TIOParamsVals params;
  TPxBitmap bitmap;
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  std::vector<Integer> seen;
  progress.fOnProgress = [&](void*, Integer per) { seen.push_back(per); };
  EXPECT_EQ(DecodeJpeg(stream, nullptr, bitmap, params, progress, false, false, true, false, true, true, -1, false), 300);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // No equal neighbours in a sorted list means strictly rising values, so no percentage comes
  // twice.
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST(JpegStreamLength, StopsAfterTheEndOfImageAndRestoresThePosition) {
  // A progressive file has several scans with table segments between them, so the walk must find
  // its way out of scan data more than once before the end marker.
  const Bytes jpeg = MakeJpeg(20, 20, ioJPEG_YCbCr, true);
  Bytes file(5, 0xAA);
  file.insert(file.end(), jpeg.begin(), jpeg.end());
  // Bytes of 0xFF may legally pad the space before a marker, so a walk that went on past the end
  // of the image would take them in and give too large a length. The five bytes in front must not
  // be counted either.
  file.insert(file.end(), 77, 0xFF);
  TMemoryStream stream;
  stream.Write(file.data(), Int64(file.size()));
  stream.SetPosition(5);
  EXPECT_EQ(GetJpegStreamLength(stream), Integer(jpeg.size()));
  EXPECT_EQ(stream.Position(), 5);

  // Cut data runs to the end of the stream; a zero segment length ends the walk.
  TMemoryStream cut;
  cut.Write(jpeg.data(), 300);
  cut.SetPosition(0);
  EXPECT_EQ(GetJpegStreamLength(cut), 300);
  // A valid length is at least 2, since it counts itself. With 0 a walk could stand still for
  // ever, so what matters here is that the call returns, with a length inside the stream.
  const Bytes stuck = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xD9};
  TMemoryStream stuck_stream;
  stuck_stream.Write(stuck.data(), Int64(stuck.size()));
  stuck_stream.SetPosition(0);
  EXPECT_LE(GetJpegStreamLength(stuck_stream), Integer(stuck.size()));
}

}  // namespace
