// EXIF in JPEG files end to end: the APP1 block our writer stores is read back by our reader
// field for field; EXIF, GPS and maker notes that exiftool writes or edits are read by us;
// the thumbnail page; the EXIF part of RAW-like and HD Photo-like TIFF streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/photo/exif/exif_block.h"
#include "codecs/photo/tiff/tiff.h"
#include "imageio/io/image_io.h"
#include "tests/codecs/photo/exif_test_values.h"
#include "tests/codecs/photo/maker_note_builder.h"
#include "tests/codecs/photo/tiff_test_files.h"
#include "tests/imagebase/params_names.h"
#include "tests/support/camera_exif.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;

// Fixture of the tests that go through a JPEG on disk: Save writes one with our writer, Load reads
// it with our reader, and Exiftool edits it in between. gtest builds a new fixture for each test,
// so tests may use the same file names.
class ExifJpeg : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body and report the test as failed, so a
  // machine without exiftool or ImageMagick shows one clear failure instead of many misleading
  // ones.
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
  }
  // Our JPEG of a small picture carrying the parameters' EXIF.
  std::string Save(const std::string& name, const std::function<void(TIOParamsVals&)>& fill, int width = 64,
                   int height = 48) {
    const std::string path = dir_.file(name);
    TPxBitmap bitmap = tifftest::Picture(px24RGB, width, height);
    auto io = TPxImageIO::CreateFromBitmap(&bitmap);
    // fill runs once the picture is attached and before the file is written, so it can also call
    // what needs the picture, as the thumbnail test does with UpdateEXIFThumbnail.
    fill(io->Params());
    io->SaveToFileJpeg(path);
    // Not fatal: the path is returned even when the save failed, and the test goes on to its own
    // checks.
    EXPECT_FALSE(io->Aborting());
    return path;
  }
  // The caller has to keep the returned object for as long as it uses Params() or a maker note or
  // bitmap got from it, since those belong to it.
  static std::unique_ptr<TPxImageIO> Load(const std::string& path) {
    auto io = std::make_unique<TPxImageIO>();
    io->LoadFromFileJpeg(path);
    EXPECT_FALSE(io->Aborting()) << path;
    return io;
  }
  // args goes to the shell as it stands, so it may hold several assignments, and the caller quotes
  // those with spaces. The ASSERT leaves only this helper: after a failure the calling test
  // continues. With -overwrite_original no backup copy is left beside the file.
  static void Exiftool(const std::string& args, const std::string& path) {
    const auto r = bwtest::Run("exiftool -q -overwrite_original " + args + " " + Quote(path), true);
    ASSERT_EQ(r.exit_code, 0) << r.out;
  }
  bwtest::TempDir dir_;
};

// Every EXIF and GPS field by its name, as the parameters object shows it.
std::vector<std::string_view> ExifNames() {
  // The views point into the lists of params_names, so nothing is copied. A name shorter than five
  // characters is no problem: substr cuts at its end, and the comparison fails.
  std::vector<std::string_view> names;
  auto add = [&](const auto& list) {
    for (std::string_view name : list)
      if (name.substr(0, 5) == "EXIF_") names.push_back(name);
  };
  add(params_names::kIntegers);
  add(params_names::kDecimals);
  add(params_names::kTexts);
  return names;
}

// Adds to what exiftest::FillExif sets, so that the round trip has values to compare in these
// fields too. Parts that could be mixed up differ from each other: the destination is 1, 2, 3.5 by
// latitude and 4, 5, 6.5 by longitude, so a swap shows.
void FillRest(TIOParamsVals& p) {
  p.SetEXIF_ResolutionUnit(2);  // what the writer always stores
  p.SetEXIF_LightSource(3);
  p.SetEXIF_SubjectDistance(2.75);
  p.SetEXIF_ApertureValue(4.97);
  p.SetEXIF_CompressedBitsPerPixel(3);
  p.SetEXIF_FocalPlaneXResolution(4000);
  p.SetEXIF_FocalPlaneYResolution(3000);
  p.SetEXIF_FocalPlaneResolutionUnit(3);
  p.SetEXIF_ExposureIndex(200);
  p.SetEXIF_SensingMethod(2);
  p.SetEXIF_FileSource(3);
  p.SetEXIF_ExposureMode(1);
  p.SetEXIF_DigitalZoomRatio(1.5);
  p.SetEXIF_SceneCaptureType(2);
  p.SetEXIF_GainControl(1);
  p.SetEXIF_Contrast(2);
  p.SetEXIF_Saturation(1);
  p.SetEXIF_Sharpness(2);
  p.SetEXIF_SubjectDistanceRange(3);
  p.SetEXIF_ISOSpeedRatings(1, 800);
  p.SetEXIF_WhitePoint(0, 0.3127);
  p.SetEXIF_WhitePoint(1, 0.329);
  p.SetEXIF_YCbCrCoefficients(0, 0.299);
  p.SetEXIF_YCbCrCoefficients(1, 0.587);
  p.SetEXIF_YCbCrCoefficients(2, 0.114);
  p.SetEXIF_YCbCrPositioning(2);
  // Gives the chromaticities 0.05, 0.15, 0.25, 0.35, 0.45, 0.55 and the reference values 0, 255,
  // 32, 255, 64, 255, so an element stored at the wrong even index, or a pair in the wrong order,
  // is noticed.
  for (Integer i = 0; i < 6; ++i) {
    p.SetEXIF_PrimaryChromaticities(i, 0.05 + 0.1 * i);
    p.SetEXIF_ReferenceBlackWhite(i, i % 2 ? 255 : 16 * i);
  }
  p.SetEXIF_SubsecTimeOriginal("07");
  p.SetEXIF_SubsecTimeDigitized("993");
  p.SetEXIF_RelatedSoundFile("DSC00001.WAV");
  p.SetEXIF_XPComment("Kommentar");
  p.SetEXIF_XPAuthor("Autorin");
  p.SetEXIF_XPKeywords("Hafen;Abend");
  p.SetEXIF_XPSubject("Boote");
  p.SetEXIF_GPSSatellites("7");
  p.SetEXIF_GPSStatus("A");
  p.SetEXIF_GPSMeasureMode("3");
  p.SetEXIF_GPSDOP(1.25);
  p.SetEXIF_GPSSpeedRef("K");
  p.SetEXIF_GPSSpeed(42.5);
  p.SetEXIF_GPSTrackRef("T");
  p.SetEXIF_GPSTrack(271.5);
  p.SetEXIF_GPSImgDirectionRef("M");
  p.SetEXIF_GPSImgDirection(12.25);
  p.SetEXIF_GPSDestLatitudeDegrees(1);
  p.SetEXIF_GPSDestLatitudeMinutes(2);
  p.SetEXIF_GPSDestLatitudeSeconds(3.5);
  p.SetEXIF_GPSDestLongitudeDegrees(4);
  p.SetEXIF_GPSDestLongitudeMinutes(5);
  p.SetEXIF_GPSDestLongitudeSeconds(6.5);
  p.SetEXIF_GPSDestBearingRef("T");
  p.SetEXIF_GPSDestBearing(90.5);
  p.SetEXIF_GPSDestDistanceRef("N");
  p.SetEXIF_GPSDestDistance(3.25);
}

TEST_F(ExifJpeg, EveryFieldWeWriteComesBackFromTheFile) {
  TIOParamsVals written;
  const std::string path = Save("ours.jpg", [&](TIOParamsVals& p) {
    exiftest::FillExif(p);
    FillRest(p);
    // The copy is taken before the save, so the file is compared with what was set and not with
    // anything the writer may leave in its parameters.
    written.Assign(p);
  });
  auto io = Load(path);
  const TIOParamsVals& read = io->Params();
  EXPECT_TRUE(read.EXIF_HasEXIFData());
  // Compares the printed form of each field, so a new EXIF_ name in the lists is covered without a
  // change here, but it proves something only if one of the two fill functions gives it a value.
  for (std::string_view name : ExifNames())
    if (name != "EXIF_GPSVERSIONID") EXPECT_EQ(read.GetProperty(name), written.GetProperty(name)) << name;
  // The version's bytes are read up to the first zero: 2.2.0.0 reads as 2.2.
  EXPECT_EQ(read.EXIF_GPSVersionID(), "2.2");
  for (Integer i = 0; i < 6; ++i) {
    // The file stores these as ratios of whole numbers, and 0.05 + 0.1 * i is not exact in binary,
    // so a tiny difference is allowed.
    EXPECT_NEAR(read.GetEXIF_PrimaryChromaticities(i), written.GetEXIF_PrimaryChromaticities(i), 1e-9) << i;
    EXPECT_EQ(read.GetEXIF_ReferenceBlackWhite(i), written.GetEXIF_ReferenceBlackWhite(i)) << i;
  }
  // The tag list comes back in the order of the directory.
  std::vector<Word> tags = written.EXIF_Tags();
  // TIFF asks for directory entries in ascending tag order, while the written list need not be
  // sorted.
  std::sort(tags.begin(), tags.end());
  EXPECT_EQ(read.EXIF_Tags(), tags);
  const std::string warnings = bwtest::Run("exiftool -validate -warning -a " + Quote(path)).out;
  // The text without its first letter matches both "Error" and "error". Plain warnings pass; the
  // output is shown only to explain a failure.
  EXPECT_EQ(warnings.find("rror"), std::string::npos) << warnings;
}

// One row sets a tag and names the field to look at afterwards. A # after the tag name makes
// exiftool take the raw number instead of its printed word. The value may be only a part of what
// was set: a longitude of 10.25 is 10 degrees 15 minutes, and the row checks the minutes, "15".
struct ToolTag {
  const char* assignment;  // as exiftool takes it
  const char* field;       // our name
  const char* value;       // our value, as GetProperty shows it
};

// Tags as a camera writes them, set by exiftool on a JPEG of ImageMagick's.
const ToolTag kToolTags[] = {
    {"-Make=Camera Maker", "EXIF_MAKE", "Camera Maker"},
    {"-Model=C-1", "EXIF_MODEL", "C-1"},
    {"-Orientation#=8", "EXIF_ORIENTATION", "8"},
    {"-Artist=A. Painter", "EXIF_ARTIST", "A. Painter"},
    {"-ExposureTime=1/125", "EXIF_EXPOSURETIME", "0.008"},
    {"-FNumber=8", "EXIF_FNUMBER", "8"},
    {"-ISO=1600", "EXIF_ISOSPEEDRATINGS0", "1600"},
    {"-ExposureCompensation=-1.3", "EXIF_EXPOSUREBIASVALUE", "-1.3"},
    {"-DateTimeOriginal=2021:07:14 09:30:00", "EXIF_DATETIMEORIGINAL", "2021:07:14 09:30:00"},
    {"-FocalLength=50", "EXIF_FOCALLENGTH", "50"},
    {"-EXIF:Flash#=25", "EXIF_FLASH", "25"},
    {"-UserComment=nach Regen", "EXIF_USERCOMMENT", "nach Regen"},
    {"-XPTitle=Möwe", "EXIF_XPTITLE", "Möwe"},
    {"-GPSLatitude=54.5", "EXIF_GPSLATITUDEDEGREES", "54"},
    {"-GPSLatitudeRef=S", "EXIF_GPSLATITUDEREF", "S"},
    {"-GPSLongitude=10.25", "EXIF_GPSLONGITUDEMINUTES", "15"},
    {"-GPSLongitudeRef=W", "EXIF_GPSLONGITUDEREF", "W"},
    {"-GPSAltitude=120.5", "EXIF_GPSALTITUDE", "120.5"},
    {"-GPSAltitudeRef#=1", "EXIF_GPSALTITUDEREF", "1"},
    {"-GPSTimeStamp=08:15:30", "EXIF_GPSTIMESTAMPMINUTE", "15"},
    {"-GPSDateStamp=2021:07:14", "EXIF_GPSDATESTAMP", "2021:07:14"},
    {"-GPSMapDatum=WGS-84", "EXIF_GPSMAPDATUM", "WGS-84"},
};

TEST_F(ExifJpeg, WhatExifToolWritesIsReadByUs) {
  const std::string path = dir_.file("tool.jpg");
  const auto made = bwtest::Run(std::string(bwtest::kConvert) + " -size 40x30 gradient:red-blue " + Quote(path), true);
  ASSERT_EQ(made.exit_code, 0) << made.out;
  std::string args;
  // Each assignment is quoted by itself because several contain spaces; all are then written in a
  // single exiftool run.
  for (const ToolTag& t : kToolTags) args += Quote(t.assignment) + " ";
  Exiftool(args, path);
  auto io = Load(path);
  const TIOParamsVals& p = io->Params();
  EXPECT_TRUE(p.EXIF_HasEXIFData());
  for (const ToolTag& t : kToolTags) EXPECT_EQ(p.GetProperty(t.field), t.value) << t.assignment;
  // Orientation 8 is a quarter turn, so a reader that applied it would report a width of 30.
  EXPECT_EQ(p.Width(), 40);  // the orientation is reported, not applied
}

// GPS directories as cameras write them, set by exiftool: many write no version. Each travels
// as the photo states it, no version and no value added: on a page inserted into a TIFF (made
// from the fields), in the JPEG saved again (the block brought up to date) and, with only the
// latitude changed, in the JPEG saved after a new latitude was set.
TEST_F(ExifJpeg, AGpsDirectoryTravelsAsThePhotoStatesIt) {
  // An empty assignment such as -GPSVersionID= makes exiftool delete the tag. The last source does
  // not ask for that, so a version it may have must travel as well.
  const struct {
    const char* what;
    const char* tags;
  } sources[] = {
      {"a position and an altitude without a version",
       "-GPSLatitude=48.5 -GPSLatitudeRef=N -GPSLongitude=2.25 -GPSLongitudeRef=E -GPSAltitude=35 "
       "-GPSAltitudeRef#=0 -GPSVersionID="},
      {"references alone beside a latitude, without a version",
       "-GPSLatitude=48.5 -GPSLatitudeRef=N -GPSLongitudeRef=E -GPSAltitudeRef#=0 -GPSImgDirectionRef=M "
       "-GPSSpeedRef#=K -GPSDestBearingRef=T -GPSVersionID="},
      {"zeros a camera states: the equator, the meridian, sea level, midnight, north, a standstill",
       "-GPSLatitude=0 -GPSLatitudeRef=N -GPSLongitude=0 -GPSLongitudeRef=E -GPSAltitude=0 -GPSAltitudeRef#=0 "
       "-GPSTimeStamp=00:00:00 -GPSImgDirection=0 -GPSImgDirectionRef=T -GPSSpeed=0 -GPSSpeedRef#=K"},
  };
  using Listing = std::map<std::string, std::vector<std::string>>;
  // The whole group is compared as a map, so a tag that was added fails the test just as a lost or
  // changed one does.
  const auto gps = [](const std::string& path) { return bwtest::ExifToolGroup(bwtest::ExifToolTags(path), "[GPS]"); };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.what);
    const std::string photo = dir_.file("camera.jpg");
    // Made anew for each source, so that no GPS tag of the source before is left in the photo.
    const auto made = bwtest::Run(std::string(bwtest::kConvert) + " -size 64x48 gradient:red-blue " + Quote(photo), true);
    ASSERT_EQ(made.exit_code, 0) << made.out;
    Exiftool(source.tags, photo);
    // The expectation is read back from the photo, not taken from the arguments, so both sides are
    // in exiftool's printed form. An empty list is refused because it would equal an output that
    // lost everything.
    const Listing stated = gps(photo);
    ASSERT_FALSE(stated.empty());
    // Only the latitude may differ: 50.25 degrees is 50 degrees and 0.25 * 60 = 15 minutes. Each
    // source has a northern latitude already, so the reference stays North.
    Listing moved = stated;
    moved["[GPS] GPSLatitude"] = {"50 deg 15' 0.00\""};
    moved["[GPS] GPSLatitudeRef"] = {"North"};
    // want is a reference to stated or moved, so the table is built inside the loop, where both
    // are alive and belong to the current source.
    const struct {
      const char* road;
      const char* file;
      std::function<void(TPxImageIO&, const std::string&)> save;
      const Listing& want;
    } roads[] = {
        {"a page inserted into a TIFF", "pages.tif",
         [](TPxImageIO& io, const std::string& path) {
           TPxBitmap first = tifftest::Picture(px24RGB, 16, 16);
           TPxImageIO::CreateFromBitmap(&first)->SaveToFileTIFF(path);
           io.Params().SetTIFF_ImageIndex(0);
           io.InsertToFileTIFF(path);
         },
         stated},
        {"the JPEG saved again", "saved.jpg", [](TPxImageIO& io, const std::string& path) { io.SaveToFileJpeg(path); }, stated},
        {"the JPEG saved with a new latitude", "moved.jpg",
         [](TPxImageIO& io, const std::string& path) {
           io.Params().SetEXIF_GPSLatitude(50.25);
           io.SaveToFileJpeg(path);
         },
         moved},
    };
    for (const auto& road : roads) {
      SCOPED_TRACE(road.road);
      // Loaded again for each road, because some roads change the parameters before saving, and a
      // new latitude or page index must not reach the next one.
      auto io = Load(photo);
      const std::string out = dir_.file(road.file);
      road.save(*io, out);
      ASSERT_FALSE(io->Aborting()) << io->LastFailureReason();
      EXPECT_EQ(gps(out), road.want);
    }
  }
}

TEST_F(ExifJpeg, MakerNotesTravelInTheirDialectAndExifToolEditsThem) {
  // The length of 10 is given because the signature contains zero bytes, at which a plain C string
  // would end.
  makernote::Note nikon{std::string("Nikon\0\x02\x10\0\0", 10), makernote::Note::Tiff, true,
                        makernote::Note::FromHeader};
  const makernote::Built note = makernote::Build(nikon, 0);
  const std::string path = Save("nikon.jpg", [&](TIOParamsVals& p) {
    p.SetEXIF_HasEXIFData(true);
    p.SetEXIF_Make("NIKON CORPORATION");
    p.SetEXIF_Model("NIKON D70");
    makernote::Read(p.EXIF_MakerNote(), note);
  });
  // exiftool finds the note by the maker and decodes its directory: tag 3 is the colour
  // mode, a text; tag 1 the version.
  const auto tags = exiftest::ExifTool(path);
  const auto mode = tags.find({"Nikon", "ColorMode"});
  ASSERT_NE(mode, tags.end()) << bwtest::Run("exiftool -a -G1 -s -U " + Quote(path)).out;
  EXPECT_EQ(mode->second, "Serial 123");
  EXPECT_EQ(bwtest::Run("exiftool -warning -a " + Quote(path)).out, "");

  {
    // The block ends this reading before exiftool rewrites the file, so the checks after the edit
    // can only use a new one.
    auto io = Load(path);
    const TPxTagsHandler& h = io->Params().EXIF_MakerNote();
    EXPECT_EQ(h.MakerInfo().signature, nikon.signature);
    EXPECT_EQ(h.GetInteger(1), 640);
    EXPECT_EQ(h.GetIntegerArray(2), (std::vector<Cardinal>{7, 8, 9}));
    EXPECT_EQ(h.GetString(3), "Serial 123");
    EXPECT_DOUBLE_EQ(h.GetRational(4, 0), 2.5);
    EXPECT_EQ(h.GetRawData(5), (std::vector<Byte>{1, 2}));
  }

  // The new text has ten characters, as "Serial 123" has. Reading tag 2 again afterwards shows
  // that the edit left the neighbouring values readable.
  Exiftool("-Nikon:ColorMode=MONOCHROME", path);
  auto io = Load(path);
  const TPxTagsHandler& h = io->Params().EXIF_MakerNote();
  EXPECT_EQ(h.GetString(3), "MONOCHROME");
  EXPECT_EQ(h.GetIntegerArray(2), (std::vector<Cardinal>{7, 8, 9}));
}

TEST_F(ExifJpeg, TheThumbnailComesBackUprightAndLargePagesAreNotTaken) {
  const std::string path = Save(
      "thumb.jpg",
      [](TIOParamsVals& p) {
        p.SetEXIF_HasEXIFData(true);
        p.SetEXIF_Make("Maker");
        // 640x480 brought to a width of 160 gives a height of 480 * 160 / 640 = 120. Orientation 6
        // is a quarter turn, so the upright thumbnail read back is 120 wide and 160 high.
        p.UpdateEXIFThumbnail(160, -1, rfTriangle);
        p.SetTIFF_Orientation(6);  // the camera was held upright
      },
      640, 480);
  auto io = Load(path);
  const TPxBitmap* thumbnail = io->Params().EXIF_Bitmap();
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_EQ(thumbnail->Width(), 120);
  EXPECT_EQ(thumbnail->Height(), 160);
  EXPECT_EQ(io->Params().EXIF_Orientation(), 6);

  // A thumbnail page over 400 pixels: the fields arrive, the thumbnail does not.
  TIOParamsVals big;
  big.SetEXIF_HasEXIFData(true);
  big.SetEXIF_Make("Maker");
  // The bitmap is put straight into the field, which gives a page of exactly 420x10: one side over
  // the limit is enough.
  big.fEXIF_Bitmap = std::make_unique<TPxBitmap>(tifftest::Picture(px24RGB, 420, 10));
  std::vector<Byte> block = EncodeExifBlock(big, true);
  ASSERT_FALSE(block.empty());
  TIOParamsVals back;
  ASSERT_TRUE(DecodeExifBlock(block.data(), Integer(block.size()), back));
  EXPECT_EQ(back.EXIF_Make(), "Maker");
  // No thumbnail means an empty bitmap here, not a null pointer.
  ASSERT_NE(back.EXIF_Bitmap(), nullptr);
  EXPECT_TRUE(back.EXIF_Bitmap()->IsEmpty());

  // The same block with a damaged TIFF part still says EXIF was there.
  block.resize(12);
  TIOParamsVals damaged;
  EXPECT_TRUE(DecodeExifBlock(block.data(), Integer(block.size()), damaged));
  EXPECT_TRUE(damaged.EXIF_HasEXIFData());
  // XMP also travels in APP1 segments and starts with these letters; the false result tells such a
  // block apart from damaged EXIF, which gives true.
  const Byte xmp[] = {'h', 't', 't', 'p'};
  EXPECT_FALSE(DecodeExifBlock(xmp, 4, damaged));
}

// Two pages of a RAW-like TIFF: the thumbnail is the narrower page that is not all black.
struct RawCase {
  const char* name;
  int first_width, second_width;
  bool second_black;
  int thumbnail_width;  // 0: none
};

// The narrower page counts, wherever it stands: of 200 and 160 it is the second, of 120 and 160
// the first. Equal widths give none, and when the narrower page is black the wider one does not
// take its place.
const RawCase kRawCases[] = {
    {"second_narrower", 200, 160, false, 160},
    {"first_narrower", 120, 160, false, 120},
    {"equal_widths", 160, 160, false, 0},
    {"narrower_page_black", 200, 160, true, 0},
    {"first_too_large_for_a_thumbnail", 640, 160, false, 160},
};

TEST(ExifRaw, TheNarrowerPageThatIsNotBlackBecomesTheThumbnail) {
  for (const RawCase& c : kRawCases) {
    TIOParamsVals first;
    first.SetEXIF_HasEXIFData(true);
    first.SetEXIF_Make("Raw maker");
    first.SetEXIF_ExposureTime(0.5);
    TPxBitmap a = tifftest::Picture(px24RGB, c.first_width, 20);
    const tifftest::Written one = tifftest::Encode(&a, first);
    TIOParamsVals second;
    // Index 1 puts this page after page 0, which is already in one.bytes. Only the first page is
    // given EXIF fields, so the maker and exposure time checked below come from there.
    second.SetTIFF_ImageIndex(1);
    TPxBitmap b = tifftest::Picture(px24RGB, c.second_width, 20);
    if (c.second_black) b.Fill(0);
    const tifftest::Written two = tifftest::Encode(&b, second, &one.bytes);
    ASSERT_EQ(two.result, 2) << c.name;

    // The TIFF sits behind a few bytes of a maker's own header, as in RAW files.
    TMemoryStream raw;
    // The filler contains neither II nor MM, the byte order marks a TIFF starts with, so the
    // search cannot stop before 24.
    const std::vector<Byte> lead(24, 0x5A);
    raw.WriteBuffer(lead.data(), Int64(lead.size()));
    raw.WriteBuffer(two.bytes.data(), Int64(two.bytes.size()));
    raw.SetPosition(0);
    ASSERT_EQ(FindTiffHeaderInRaw(raw), 24) << c.name;
    // Set explicitly, so the reading does not depend on where the search left the stream. The
    // offsets in the TIFF count from its own header, so the reader has to add these 24 bytes.
    raw.SetPosition(24);
    TIOParamsVals p;
    EXPECT_TRUE(LoadExifFromRawStream(raw, p));
    // The reader puts the stream back where it found it, so a caller can go on to read the picture
    // from the same place.
    EXPECT_EQ(raw.Position(), 24) << c.name;
    EXPECT_TRUE(p.EXIF_HasEXIFData()) << c.name;
    EXPECT_EQ(p.EXIF_Make(), "Raw maker") << c.name;
    EXPECT_DOUBLE_EQ(p.EXIF_ExposureTime(), 0.5) << c.name;
    ASSERT_NE(p.EXIF_Bitmap(), nullptr) << c.name;
    // An empty bitmap has width 0, which is how the table states that there is no thumbnail.
    EXPECT_EQ(p.EXIF_Bitmap()->Width(), c.thumbnail_width) << c.name;
  }
}

TEST(ExifRaw, ATiffStreamGivesItsPagesFieldsAndNoThumbnail) {
  TIOParamsVals written;
  exiftest::FillExif(written);
  TPxBitmap picture = tifftest::Picture(px24RGB, 30, 20);
  const tifftest::Written file = tifftest::Encode(&picture, written);
  TMemoryStream s;
  // Three bytes put the TIFF at an odd place in the stream, so a reader that took its offsets from
  // the start of the stream would miss the directory.
  const Byte lead[3] = {1, 2, 3};
  s.WriteBuffer(lead, 3);
  s.WriteBuffer(file.bytes.data(), Int64(file.bytes.size()));
  s.SetPosition(3);
  TIOParamsVals p;
  EXPECT_TRUE(LoadExifFromTiffStream(s, p));
  EXPECT_EQ(s.Position(), 3);
  EXPECT_EQ(p.EXIF_Make(), "Maker");
  EXPECT_EQ(p.EXIF_GPSLatitudeRef(), "N");
  EXPECT_DOUBLE_EQ(p.EXIF_FNumber(), 5.6);
  ASSERT_NE(p.EXIF_Bitmap(), nullptr);
  // The file's only page is the picture itself, and it must not be passed off as a thumbnail
  // although 30x20 would be small enough for one.
  EXPECT_TRUE(p.EXIF_Bitmap()->IsEmpty());
}

}  // namespace
