// The EXIF block: EXIF and GPS written into JPEG and TIFF files as exiftool reads them,
// the thumbnail page, the size limit of a JPEG segment, and the date conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/photo/exif/exif_block.h"
#include "codecs/photo/exif/exif_directory.h"
#include "codecs/photo/exif/exif_layout.h"
#include "codecs/photo/exif/exif_repack.h"
#include "codecs/photo/tiff/tiff.h"
#include "imageio/io/image_io.h"
#include "platform/core/datetime.h"
#include "tests/codecs/photo/exif_test_values.h"
#include "tests/codecs/photo/jpeg_test_files.h"
#include "tests/codecs/photo/tiff_test_files.h"
#include "tests/support/camera_exif.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;

bool IsInBlock(const std::vector<Byte>& block, const std::string& text) {
  return std::search(block.begin(), block.end(), text.begin(), text.end()) != block.end();
}
using exiftest::ExifTool;
using exiftest::FillExif;

struct Expect {
  const char* group;  // the group of a JPEG's EXIF; "IFD0" reads "IFD0" in TIFF files too
  const char* tag;
  const char* value;
};

const Expect kTable[] = {
    {"IFD0", "ImageDescription", "Harbour at dusk"}, {"IFD0", "Make", "Maker"}, {"IFD0", "Model", "Model 7"},
    {"IFD0", "Software", "Brackwater"}, {"IFD0", "Artist", "A. Painter"}, {"IFD0", "Copyright", "(c) 2012"},
    {"IFD0", "ModifyDate", "2012:03:03 14:05:09"}, {"IFD0", "Orientation", "Rotate 90 CW"},
    {"IFD0", "XResolution", "240"}, {"IFD0", "ResolutionUnit", "inches"}, {"IFD0", "XPTitle", "Titel ÄÖ"},
    {"IFD0", "Rating", "4"},
    {"ExifIFD", "ExposureTime", "1/250"}, {"ExifIFD", "FNumber", "5.6"},
    {"ExifIFD", "ExposureProgram", "Program AE"}, {"ExifIFD", "ISO", "400"},
    {"ExifIFD", "ExifVersion", "0230"}, {"ExifIFD", "FlashpixVersion", "0100"},
    {"ExifIFD", "DateTimeOriginal", "2012:03:03 14:05:09"}, {"ExifIFD", "CreateDate", "2012:03:04 10:00:00"},
    {"ExifIFD", "SubSecTime", "42"},
    {"ExifIFD", "ShutterSpeedValue", "2.8"},  // 2^1.5 seconds
    {"ExifIFD", "BrightnessValue", "-2.25"}, {"ExifIFD", "ExposureCompensation", "-0.7"},
    {"ExifIFD", "MaxApertureValue", "2.8"}, {"ExifIFD", "MeteringMode", "Multi-segment"},
    {"ExifIFD", "Flash", "Off, Did not fire"}, {"ExifIFD", "FocalLength", "35.0 mm"},
    {"ExifIFD", "ColorSpace", "sRGB"}, {"ExifIFD", "ExifImageWidth", "70000"},
    {"ExifIFD", "ExifImageHeight", "480"}, {"ExifIFD", "WhiteBalance", "Manual"},
    {"ExifIFD", "FocalLengthIn35mmFormat", "52 mm"}, {"ExifIFD", "SceneType", "Directly photographed"},
    {"ExifIFD", "ImageUniqueID", "0123456789abcdef0123456789abcdef"}, {"ExifIFD", "UserComment", "Grüße aus Kiel"},
    {"GPS", "GPSVersionID", "2.2.0.0"}, {"GPS", "GPSLatitudeRef", "North"},
    {"GPS", "GPSLatitude", "54 deg 19' 30.50\""}, {"GPS", "GPSLongitudeRef", "East"},
    {"GPS", "GPSLongitude", "10 deg 8' 1.25\""}, {"GPS", "GPSAltitudeRef", "Below Sea Level"},
    {"GPS", "GPSAltitude", "12.5 m"}, {"GPS", "GPSTimeStamp", "13:04:05"}, {"GPS", "GPSMapDatum", "WGS-84"},
    {"GPS", "GPSDateStamp", "2012:03:03"}, {"GPS", "GPSDestLatitudeRef", "South"},
    {"GPS", "GPSDestLongitudeRef", "West"},
};

class ExifWritten : public ::testing::TestWithParam<const char*> {};

TEST_P(ExifWritten, ExifToolReadsEveryTagAsSet) {
  const std::string ext = GetParam();
  bwtest::TempDir dir;
  const std::string path = dir.file("exif." + ext);
  TPxBitmap bitmap = tifftest::Picture(px24RGB, 64, 48);
  auto io = TPxImageIO::CreateFromBitmap(&bitmap);
  FillExif(io->Params());
  if (ext == "jpg") io->SaveToFileJpeg(path);
  else io->SaveToFileTIFF(path);
  ASSERT_FALSE(io->Aborting());
  if (ext == "tif") {
    // libtiff knows neither the rating nor the Windows text tags and says so; nothing
    // else may draw a word from it.
    const tifftest::ToolReport info = tifftest::TiffInfo(path);
    EXPECT_EQ(info.exit_code, 0) << info.out;
    std::istringstream lines(info.out);
    for (std::string line; std::getline(lines, line);)
      if (line.find("Warning") != std::string::npos)
        EXPECT_TRUE(line.find("Unknown field with tag 18246") != std::string::npos ||
                    line.find("Unknown field with tag 40091") != std::string::npos)
            << line;
  }
  const auto tags = ExifTool(path);
  for (const Expect& e : kTable) {
    const auto it = tags.find({e.group, e.tag});
    ASSERT_NE(it, tags.end()) << e.group << ":" << e.tag;
    EXPECT_EQ(it->second, e.value) << e.group << ":" << e.tag;
  }
  const std::string warnings = bwtest::Run("exiftool -warning -a " + Quote(path)).out;
  EXPECT_EQ(warnings, "") << warnings;
}

INSTANTIATE_TEST_SUITE_P(Exif, ExifWritten, ::testing::Values("jpg", "tif"));

TEST(ExifBlock, SignedValuesAreStoredAsSignedRationals) {
  TIOParamsVals p;
  FillExif(p);
  const std::vector<Byte> block = EncodeExifBlock(p, false);
  tifftest::Directory exif;
  tifftest::LoadDirectory(block, 0, exif, 34665);
  ASSERT_TRUE(exif.ok);
  for (Word tag : {37377, 37379, 37380}) EXPECT_EQ(exif.Entry(tag)->DataType, ttSRational) << tag;
  for (Word tag : {33434, 37378, 37381, 37386}) {
    if (exif.Entry(tag)) EXPECT_EQ(exif.Entry(tag)->DataType, ttRational) << tag;
  }
  EXPECT_DOUBLE_EQ(GetTiffTagRational(exif.env, 37380, 0), -0.7);
  // Both versions are four UNDEFINED bytes, not ASCII texts with a terminator.
  for (Word tag : {36864, 40960}) {
    ASSERT_NE(exif.Entry(tag), nullptr) << tag;
    EXPECT_EQ(exif.Entry(tag)->DataType, ttUndefined) << tag;
    EXPECT_EQ(exif.Entry(tag)->DataNum, 4u) << tag;
  }
  EXPECT_EQ(GetTiffTagMiniString(exif.env, 40960, false), "0100");
  // A version never set is written as the one every reader knows.
  TIOParamsVals bare;
  bare.SetEXIF_HasEXIFData(true);
  tifftest::LoadDirectory(EncodeExifBlock(bare, false), 0, exif, 34665);
  EXPECT_EQ(GetTiffTagString(exif.env, 36864, false), "0220");
  EXPECT_FALSE(exif.Has(40960));
}

TEST(ExifBlock, OneDirectoryWithoutThumbnailAndTheHeaderWhenAsked) {
  TIOParamsVals p;
  p.SetEXIF_HasEXIFData(true);
  p.SetEXIF_Make("Maker");
  const std::vector<Byte> bare = EncodeExifBlock(p, false), framed = EncodeExifBlock(p, true);
  ASSERT_GE(framed.size(), 6u);
  EXPECT_EQ(std::vector<Byte>(framed.begin(), framed.begin() + 6), (std::vector<Byte>{'E', 'x', 'i', 'f', 0, 0}));
  EXPECT_EQ(std::vector<Byte>(framed.begin() + 6, framed.end()), bare);
  tifftest::Directory d;
  tifftest::LoadDirectory(bare, 0, d);
  EXPECT_EQ(d.pages, 1);
  // Empty GPS references are not written at all.
  EXPECT_FALSE(d.Has(34853));
  p.SetEXIF_GPSVersionID("2.2");
  tifftest::LoadDirectory(EncodeExifBlock(p, false), 0, d, 34853);
  ASSERT_TRUE(d.ok);
  EXPECT_FALSE(d.Has(1));
  EXPECT_EQ(GetTiffTagCount(d.env, 0), 4u);
  EXPECT_EQ(GetTiffTagIntegerIndexed(d.env, 0, 1, -1), -1);  // BYTEs are not read that way
  EXPECT_EQ(GetTiffTagMiniString(d.env, 0, false), std::string("\x02\x02\0\0", 4));
}

void GpsPosition(TIOParamsVals& p) {
  p.SetEXIF_GPSVersionID("2.2.0.0");
  p.SetEXIF_GPSLatitude(48.5);
  p.SetEXIF_GPSLongitude(-9.25);
}

// A GPS number's absent value 0 is also a reading: a block made from the fields writes the
// numbers that hold a value or that the photo stated as 0 (the directory held them, or they
// were set in signed degrees), no zeros in place of the altitude, time, accuracy, speed,
// track, direction and destination a caller never set, and no value for a reference that
// stands alone. The directory is written without a version where none is set (many cameras
// write none), and the JPEG segment and the TIFF page carry the same.
TEST(ExifBlock, OnlyTheGpsFieldsThatHoldAValueAreWritten) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool"}));
  struct Case {
    const char* name;
    void (*fill)(TIOParamsVals&);
    std::vector<std::string> tags;
  };
  const std::vector<std::string> position{"[GPS] GPSVersionID", "[GPS] GPSLatitudeRef", "[GPS] GPSLatitude",
                                          "[GPS] GPSLongitudeRef", "[GPS] GPSLongitude"};
  std::vector<std::string> at_sea_level = position;
  at_sea_level.insert(at_sea_level.end(), {"[GPS] GPSAltitudeRef", "[GPS] GPSSpeedRef"});
  const Case cases[] = {
      {"position", GpsPosition, position},
      // A reference alone says in which sense a value would count, not that there is one.
      {"an altitude's and a speed's references alone",
       [](TIOParamsVals& p) {
         GpsPosition(p);
         p.SetEXIF_GPSAltitudeRef("0");
         p.SetEXIF_GPSSpeedRef("K");
       },
       at_sea_level},
      {"a position and an altitude without a version",
       [](TIOParamsVals& p) {
         p.SetEXIF_GPSLatitude(48.5);
         p.SetEXIF_GPSLongitude(-9.25);
         p.SetEXIF_GPSAltitudeRef("0");
         p.SetEXIF_GPSAltitude(35);
       },
       {"[GPS] GPSLatitudeRef", "[GPS] GPSLatitude", "[GPS] GPSLongitudeRef", "[GPS] GPSLongitude",
        "[GPS] GPSAltitudeRef", "[GPS] GPSAltitude"}},
      {"a map datum alone", [](TIOParamsVals& p) { p.SetEXIF_GPSMapDatum("WGS-84"); }, {"[GPS] GPSMapDatum"}},
      {"every reference alone",
       [](TIOParamsVals& p) {
         p.SetEXIF_GPSLatitudeRef("N");
         p.SetEXIF_GPSLongitudeRef("E");
         p.SetEXIF_GPSAltitudeRef("1");
         p.SetEXIF_GPSSpeedRef("K");
         p.SetEXIF_GPSTrackRef("T");
         p.SetEXIF_GPSImgDirectionRef("M");
         p.SetEXIF_GPSDestLatitudeRef("S");
         p.SetEXIF_GPSDestLongitudeRef("W");
         p.SetEXIF_GPSDestBearingRef("T");
         p.SetEXIF_GPSDestDistanceRef("K");
       },
       {"[GPS] GPSLatitudeRef", "[GPS] GPSLongitudeRef", "[GPS] GPSAltitudeRef", "[GPS] GPSSpeedRef",
        "[GPS] GPSTrackRef", "[GPS] GPSImgDirectionRef", "[GPS] GPSDestLatitudeRef", "[GPS] GPSDestLongitudeRef",
        "[GPS] GPSDestBearingRef", "[GPS] GPSDestDistanceRef"}},
      {"values without their references",
       [](TIOParamsVals& p) {
         p.SetEXIF_GPSAltitude(35);
         p.SetEXIF_GPSImgDirection(90);
       },
       {"[GPS] GPSAltitude", "[GPS] GPSImgDirection"}},
      // As read from a directory that held them: the equator, sea level, midnight, north.
      {"zeros the photo states",
       [](TIOParamsVals& p) {
         p.SetEXIF_GPSLatitudeRef("N");
         p.SetEXIF_GPSAltitudeRef("0");
         p.SetEXIF_GPSImgDirectionRef("T");
         p.fEXIF_GPSTagsStated = 1u << 2 | 1u << 6 | 1u << 7 | 1u << 17;
       },
       {"[GPS] GPSLatitudeRef", "[GPS] GPSLatitude", "[GPS] GPSAltitudeRef", "[GPS] GPSAltitude",
        "[GPS] GPSTimeStamp", "[GPS] GPSImgDirectionRef", "[GPS] GPSImgDirection"}},
      {"the equator and the meridian in signed degrees",
       [](TIOParamsVals& p) {
         p.SetEXIF_GPSLatitude(0);
         p.SetEXIF_GPSLongitude(0);
       },
       {"[GPS] GPSLatitudeRef", "[GPS] GPSLatitude", "[GPS] GPSLongitudeRef", "[GPS] GPSLongitude"}},
  };
  bwtest::TempDir dir;
  for (const char* ext : {"jpg", "tif"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in " + ext);
      TPxBitmap picture = tifftest::Picture(px24RGB, 32, 24);
      auto io = TPxImageIO::CreateFromBitmap(&picture);
      TIOParamsVals& p = io->Params();
      p.SetEXIF_HasEXIFData(true);
      c.fill(p);
      const std::string path = dir.file(std::string("gps.") + ext);
      if (std::string(ext) == "jpg") io->SaveToFileJpeg(path);
      else io->SaveToFileTIFF(path);
      ASSERT_FALSE(io->Aborting());
      std::vector<std::string> written;
      for (const auto& [tag, values] : bwtest::ExifToolTags(path, "-GPS:all")) written.push_back(tag);
      std::vector<std::string> want = c.tags;
      std::sort(want.begin(), want.end());
      EXPECT_EQ(written, want);
    }
  }
}

TEST(ExifBlock, TheThumbnailIsASecondPageThatExifToolExtracts) {
  bwtest::TempDir dir;
  TPxBitmap picture = tifftest::Picture(px24RGB, 640, 480);
  auto io = TPxImageIO::CreateFromBitmap(&picture);
  TIOParamsVals& p = io->Params();
  p.SetEXIF_HasEXIFData(true);
  p.SetEXIF_Make("Maker");
  p.UpdateEXIFThumbnail(160, -1, rfTriangle);
  ASSERT_NE(p.EXIF_Bitmap(), nullptr);
  const std::vector<Byte> block = EncodeExifBlock(p, false);
  tifftest::Directory page;
  tifftest::LoadDirectory(block, 1, page);
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(page.pages, 2);
  EXPECT_EQ(page.Int(259), 6);
  io->SaveToFileJpeg(dir.file("t.jpg"));
  jpegtest::MustRun("exiftool -b -ThumbnailImage " + Quote(dir.file("t.jpg")) + " > " + Quote(dir.file("thumb.jpg")));
  EXPECT_EQ(bwtest::Run("/usr/bin/identify -format '%w %h' " + Quote(dir.file("thumb.jpg"))).out, "160 120");
}

// A block that no longer fits a JPEG segment is written all the same, losing what matters
// least first: the thumbnail; then, laid out anew, the maker note; then the largest values.
// The orientation always stays, and exiftool reads the block without an error.
TEST(ExifBlock, ABlockTooLargeForAJpegSegmentLosesWhatMattersLeast) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
  bwtest::CameraExif camera;
  camera.Orientation = 6;
  camera.Resolution = true;
  const std::vector<uint8_t> camera_block = bwtest::BuildCameraExif(camera);
  const size_t room = kMaxJpegExifBlock - 6;
  struct Case {
    const char* name;
    bool camera;                  // the fields were read from a camera's block
    size_t description;           // bytes of ImageDescription
    size_t comment;               // characters of UserComment
    bool thumbnail, maker_note;   // what the block still holds
    bool description_kept, comment_kept;
  };
  const Case cases[] = {
      {"no room for the thumbnail", true, room - camera_block.size() - 1500, 0, false, true, true, true},
      {"no room for the description beside the maker note", true, room - camera_block.size() + 100, 0, false, false,
       true, true},
      {"a comment larger than a segment", true, 20, 70000, false, false, true, false},
      {"a new block with a comment larger than a segment", false, 20, 70000, false, false, true, false},
      {"a new block that fits", false, 20, 20000, true, false, true, true},
  };
  bwtest::TempDir dir;
  const std::string plain = dir.file("plain.jpg");
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 64x48 gradient:red-blue " + Quote(plain)).exit_code, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIOParamsVals p;
    if (c.camera) {
      std::vector<Byte> framed{'E', 'x', 'i', 'f', 0, 0};
      framed.insert(framed.end(), camera_block.begin(), camera_block.end());
      ASSERT_TRUE(DecodeExifBlock(framed.data(), Integer(framed.size()), p));
      ASSERT_GT(p.EXIF_MakerNote().Data().Size(), 0);
    } else {
      p.SetEXIF_HasEXIFData(true);
      p.SetEXIF_Make("Maker");
    }
    p.SetEXIF_Orientation(c.camera ? 1 : 6);
    const std::string description(c.description, 'd'), comment(c.comment, 'c');
    p.SetEXIF_ImageDescription(description);
    if (c.comment) p.SetEXIF_UserComment(comment);
    const std::string comment_before = p.EXIF_UserComment();
    p.fEXIF_Bitmap = std::make_unique<TPxBitmap>(tifftest::Picture(px24RGB, 160, 120));

    const std::vector<Byte> block = EncodeExifBlock(p, true);
    ASSERT_FALSE(block.empty());
    EXPECT_LE(block.size(), size_t(kMaxJpegExifBlock));
    TIOParamsVals back;
    ASSERT_TRUE(DecodeExifBlock(block.data(), Integer(block.size()), back));
    EXPECT_EQ(back.EXIF_Orientation(), c.camera ? 1 : 6);
    EXPECT_EQ(back.EXIF_Make(), c.camera ? "Canon" : "Maker");
    EXPECT_EQ(back.EXIF_Bitmap() && !back.EXIF_Bitmap()->IsEmpty(), c.thumbnail);
    EXPECT_EQ(back.EXIF_MakerNote().Data().Size() > 0, c.maker_note);
    // (Compared whole, not printed: the texts are long.)
    EXPECT_TRUE(back.EXIF_ImageDescription() == (c.description_kept ? description : ""));
    EXPECT_TRUE(back.EXIF_UserComment() == (c.comment_kept ? comment_before : ""));
    if (c.camera) {
      // What no field holds stays too: the lens and the Interop directory.
      EXPECT_EQ(IsInBlock(block, "Lens Model 35mm F1.4"), true);
      EXPECT_EQ(IsInBlock(block, "R98"), true);
    }

    const std::string path = dir.file("large.jpg");
    bwtest::WriteFileBytes(path, bwtest::JpegWithExif(bwtest::ReadFileBytes(plain),
                                                      std::vector<uint8_t>(block.begin() + 6, block.end())));
    const std::string warnings = bwtest::Run("exiftool -validate -warning -a " + Quote(path)).out;
    EXPECT_EQ(warnings.find("rror"), std::string::npos) << warnings;
    EXPECT_EQ(bwtest::Run("exiftool -s -s -s -n -Orientation " + Quote(path)).out, c.camera ? "1\n" : "6\n");
  }
}

// A little-endian TIFF part laid out by hand, for blocks no writer makes: directories of
// raw entries, values placed where the test says.
class RawTiff {
 public:
  RawTiff() : bytes_{'I', 'I', 42, 0, 8, 0, 0, 0} {}
  struct Entry {
    Word tag, type;
    Cardinal count, field;
  };
  // A directory at the end; answers its offset. Next is 0.
  Cardinal Directory(const std::vector<Entry>& entries) {
    const Cardinal at = Cardinal(bytes_.size());
    Put(2, entries.size());
    for (const Entry& e : entries) {
      Put(2, e.tag);
      Put(2, e.type);
      Put(4, e.count);
      Put(4, e.field);
    }
    Put(4, 0);
    return at;
  }
  Cardinal Value(const std::string& v) {
    const Cardinal at = Cardinal(bytes_.size());
    bytes_.insert(bytes_.end(), v.begin(), v.end());
    if (bytes_.size() % 2) bytes_.push_back(0);
    return at;
  }
  // The field of the entry at Index of the directory at Directory.
  void SetField(Cardinal Directory, size_t Index, Cardinal Field) { Set(Directory + 2 + Index * 12 + 8, Field); }
  void SetFirst(Cardinal Directory) { Set(4, Directory); }
  const std::vector<Byte>& bytes() const { return bytes_; }

 private:
  void Put(int n, uint64_t v) {
    for (int i = 0; i < n; ++i) bytes_.push_back(Byte(v >> (8 * i)));
  }
  void Set(size_t at, Cardinal v) {
    for (int i = 0; i < 4; ++i) bytes_[at + size_t(i)] = Byte(v >> (8 * i));
  }
  std::vector<Byte> bytes_;
};

// A damaged block laid out anew keeps what can be read and fits the room it is given.
TEST(ExifRepack, DamagedBlocksKeepWhatCanBeRead) {
  constexpr Word kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7;
  constexpr size_t kRoom = kMaxJpegExifBlock - 6;
  struct Case {
    const char* name;
    std::vector<Byte> block;
    Integer orientation;
    const char* artist;     // "" where it must be gone
    double exposure;        // -1 (none) where the EXIF directory must be gone
    bool gps;
  };
  std::vector<Case> cases;
  {
    // Entries of no type, of unknown types, of tag 0 and with a value past the block's end.
    RawTiff t;
    const Cardinal artist = t.Value(std::string("Artist\0", 7));
    t.SetFirst(t.Directory({{0, kAscii, 2, 0x41}, {271, 0, 4, 0x41414141}, {272, 99, 4, 0x41414141},
                            {274, kShort, 1, 6}, {305, kAscii, 10, 60000}, {315, kAscii, 7, artist}}));
    cases.push_back({"unreadable entries", t.bytes(), 6, "Artist", -1, false});
  }
  {
    // The EXIF pointer points at the first directory, the GPS pointer at the EXIF directory.
    RawTiff t;
    const Cardinal exposure = t.Value(std::string("\x01\0\0\0\xFA\0\0\0", 8));
    const Cardinal exif = t.Directory({{33434, kRational, 1, exposure}});
    t.SetFirst(t.Directory({{274, kShort, 1, 3}, {34665, kLong, 1, exif}, {34853, kLong, 1, exif}}));
    cases.push_back({"a directory met twice", t.bytes(), 3, "", 1.0 / 250, false});
    RawTiff loop;
    const Cardinal self = loop.Directory({{274, kShort, 1, 8}, {34665, kLong, 1, 0}});
    loop.SetField(self, 1, self);
    cases.push_back({"a directory pointing at itself", loop.bytes(), 8, "", -1, false});
  }
  {
    // Two thousand entries share one value of 30,000 bytes: two of them fit.
    RawTiff t;
    std::vector<RawTiff::Entry> entries{{274, kShort, 1, 6}};
    for (Word tag = 1000; tag < 3000; ++tag) entries.push_back({tag, kUndefined, 30000, 0});
    const Cardinal main = t.Directory(entries);
    const Cardinal value = t.Value(std::string(30000, 'v'));
    for (size_t i = 1; i < entries.size(); ++i) t.SetField(main, i, value);
    cases.push_back({"entries sharing one large value", t.bytes(), 6, "", -1, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Byte> packed = RepackExifBlock(c.block, kRoom);
    ASSERT_FALSE(packed.empty());
    EXPECT_LE(packed.size(), kRoom);
    TIOParamsVals p;
    DecodeExifFields(packed.data(), packed.size(), p);
    EXPECT_EQ(p.EXIF_Orientation(), c.orientation);
    EXPECT_EQ(p.EXIF_Artist(), c.artist);
    EXPECT_DOUBLE_EQ(p.EXIF_ExposureTime(), c.exposure);
    EXPECT_EQ(p.EXIF_GPSVersionID().empty(), !c.gps);
  }
}

// A big-endian block turned little-endian (as a TIFF and an HD Photo file hold it) reads
// as before: every value the sound reading keeps, those that lie over one another or that
// entries of other element sizes share among them. Turned where they stood, those were
// turned twice or for the other's elements.
TEST(ExifTurn, EveryValueReadsAsBefore) {
  constexpr Word kExposureTime = 0x829A, kFNumber = 0x829D;
  struct Case {
    const char* name;
    std::function<void(bwtest::ExifBytes&)> damage;
  };
  const auto entry = [](bwtest::ExifBytes& b, Word tag) { return b.Entry(b.Directory(0x8769), tag); };
  const auto over_exposure = [&](Cardinal by) {
    return [&, by](bwtest::ExifBytes& b) { b.Put32(entry(b, kFNumber) + 8, b.Get32(entry(b, kExposureTime) + 8) + by); };
  };
  const Case cases[] = {
      {"as the camera wrote it", [](bwtest::ExifBytes&) {}},
      {"over the exposure time's denominator", over_exposure(4)},
      {"over half the exposure time", over_exposure(2)},
      {"as four SHORTs sharing the exposure time",
       [&](bwtest::ExifBytes& b) {
         b.Put16(entry(b, kFNumber) + 2, ttShort);
         b.Put32(entry(b, kFNumber) + 4, 4);
         over_exposure(0)(b);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Byte> bytes = bwtest::BuildCameraExif({bwtest::MakerNoteKind::Olympus, true, 6, true, true, false});
    bwtest::ExifBytes damaged(bytes);
    c.damage(damaged);
    TExifBlockBytes block;
    ASSERT_TRUE(block.Open(bytes));
    TExifLayout layout = ReadExifLayout(block);
    ASSERT_TRUE(layout.Exif.has_value());
    for (Word tag : {kExposureTime, kFNumber}) EXPECT_NE(layout.Exif->Find(tag), nullptr) << tag;
    // Each directory's values by tag, as a little-endian reading gives them.
    using Values = std::vector<std::map<Word, std::vector<Byte>>>;
    const auto values = [](const TExifBlockBytes& b, const TExifLayout& l, bool swap) {
      Values all;
      for (const TExifDirectory* d : l.All()) {
        auto& v = all.emplace_back();
        for (const TExifEntry& e : d->Entries)
          if (const auto value = b.Value(e)) v[e.Tag] = swap ? SwapExifValueOrder(e.Type, value->Bytes) : value->Bytes;
      }
      return all;
    };
    const Values before = values(block, layout, true);
    ASSERT_TRUE(block.TurnLittleEndian(layout.All()));
    EXPECT_TRUE(block.Intel());
    EXPECT_EQ(values(block, layout, false), before);
    // Read anew, the turned block holds the same.
    EXPECT_EQ(values(block, ReadExifLayout(block), false), before);
  }
}

// Every writer copies values that lie over one another one by one: a damaged block whose
// thousands of entries lie over one large value, whole or in part, keeps no more of them
// than the block's size holds, and its other entries.
TEST(ExifLayout, ValuesOverOneAnotherTakeNoMoreThanTheBlock) {
  constexpr Word kShort = 3, kUndefined = 7;
  for (const Cardinal step : {0u, 2u}) {
    SCOPED_TRACE(step);
    RawTiff t;
    std::vector<RawTiff::Entry> entries{{274, kShort, 1, 6}};
    for (Word tag = 1000; tag < 3000; ++tag) entries.push_back({tag, kUndefined, 30000, 0});
    const Cardinal main = t.Directory(entries);
    const Cardinal value = t.Value(std::string(34000, 'v'));
    for (size_t i = 1; i < entries.size(); ++i) t.SetField(main, i, value + Cardinal(i % 2000) * step);
    TExifBlockBytes block;
    ASSERT_TRUE(block.Open(t.bytes()));
    const TExifLayout layout = ReadExifLayout(block);
    ASSERT_TRUE(layout.Main.has_value());
    EXPECT_NE(layout.Main->Find(274), nullptr);
    Int64 copied = 0;
    for (const TExifEntry& e : layout.Main->Entries)
      if (e.Tag != 274) copied += TExifBlockBytes::ValueSize(e);
    EXPECT_GT(copied, 0);
    EXPECT_LE(copied, Int64(block.Bytes().size()));
  }
}

TEST(ExifDates, TextAndDateTimeTurnIntoEachOther) {
  const TDateTime t = EncodeDate(2012, 3, 3) + EncodeTime(14, 5, 9, 0);
  const std::string text = DateTimeToExifText(t);
  EXPECT_EQ(text, "2012:03:03 14:05:09");
  EXPECT_NEAR(ExifTextToDateTime(text), t, 1e-9);
  EXPECT_EQ(DateTimeToExifText(0), "");
  for (const char* bad : {"", "0000:00:00 00:00:00", "2012:13:03 14:05:09", "2012:03:03", "abcd:ef:gh ij:kl:mn"})
    EXPECT_EQ(ExifTextToDateTime(bad), 0) << bad;
}

TEST(ExifCopy, DestinationReferencesKeepTheirOwnValues) {
  TIOParamsVals a, b;
  FillExif(a);
  a.SetEXIF_GPSDestLatitudeRef("N");
  a.SetEXIF_GPSDestLongitudeRef("E");
  CopyExifParams(a, b, false);
  EXPECT_EQ(b.EXIF_GPSDestLatitudeRef(), "N");
  EXPECT_EQ(b.EXIF_GPSDestLongitudeRef(), "E");
  EXPECT_EQ(b.EXIF_Make(), "Maker");
  EXPECT_EQ(b.EXIF_Tags(), a.EXIF_Tags());
  EXPECT_EQ(b.TIFF_Orientation(), 6);
}

// Which GPS tags the photo stated, zeros among them, travels with the fields and goes with
// them on a reset.
TEST(ExifCopy, TheGpsTagsStatedTravelWithTheFields) {
  TIOParamsVals a, b;
  a.SetEXIF_GPSAltitudeRef("0");
  a.fEXIF_GPSTagsStated = 1u << 6 | 1u << 17;
  CopyExifParams(a, b, false);
  EXPECT_EQ(b.fEXIF_GPSTagsStated, a.fEXIF_GPSTagsStated);
  EXPECT_TRUE(b.EXIF_GPSAltitudeStated());
  EXPECT_TRUE(b.EXIF_GPSImgDirectionStated());
  b.ResetEXIF();
  EXPECT_EQ(b.fEXIF_GPSTagsStated, 0u);
  EXPECT_FALSE(b.EXIF_GPSAltitudeStated());
  EXPECT_FALSE(b.EXIF_GPSImgDirectionStated());
}

TEST(ExifCopy, TheThumbnailIsCopiedOnlyWhenAsked) {
  TIOParamsVals a, b;
  a.fEXIF_Bitmap = std::make_unique<TPxBitmap>(tifftest::Picture(px24RGB, 16, 12));
  b.fEXIF_Bitmap = std::make_unique<TPxBitmap>(tifftest::Picture(px24RGB, 5, 5));
  CopyExifParams(a, b, false);
  ASSERT_NE(b.EXIF_Bitmap(), nullptr);
  EXPECT_EQ(b.EXIF_Bitmap()->Width(), 5);
  CopyExifParams(a, b, true);
  ASSERT_NE(b.EXIF_Bitmap(), nullptr);
  EXPECT_NE(b.EXIF_Bitmap(), a.EXIF_Bitmap());
  EXPECT_EQ(b.EXIF_Bitmap()->Width(), 16);
  EXPECT_EQ(b.EXIF_Bitmap()->Height(), 12);
  // A source without one leaves none.
  TIOParamsVals none;
  CopyExifParams(none, b, true);
  EXPECT_TRUE(b.EXIF_Bitmap() == nullptr || b.EXIF_Bitmap()->IsEmpty());
}

TEST(ExifRaw, TiffHeadersAreFoundWithinTheFirstBlock) {
  struct Case {
    std::vector<Byte> data;
    Int64 found;
  };
  std::vector<Byte> embedded(300, 0);
  const Byte header[] = {'M', 'M', 0, 42, 0, 0, 0, 8};
  std::copy(std::begin(header), std::end(header), embedded.begin() + 100);
  std::vector<Byte> orf(20, 0);
  const Byte ro[] = {'I', 'I', 'R', 'O', 8, 0, 0, 0};
  std::copy(std::begin(ro), std::end(ro), orf.begin() + 3);
  std::vector<Byte> outside = embedded;
  outside[104] = 0xFF;  // first directory beyond the stream
  for (const Case& c : {Case{{'I', 'I', 42, 0}, -1}, Case{embedded, 100}, Case{orf, 3}, Case{outside, -1}}) {
    TMemoryStream s;
    s.WriteBuffer(c.data.data(), Int64(c.data.size()));
    s.SetPosition(1);
    EXPECT_EQ(FindTiffHeaderInRaw(s), c.found < 0 ? -1 : c.found - 1);
    EXPECT_EQ(s.Position(), 1);
  }
}

}  // namespace
