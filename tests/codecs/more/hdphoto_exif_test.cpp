// HD Photo files and the EXIF data of the photo they are saved from: the camera's texts, of any
// length, every tag of its EXIF, Interop and GPS directories and its maker note (moved, or
// left out where it cannot be) are written, each value at an even offset, and read back by
// our reader, the reference decoder and exiftool; a picture stored turned is written upright.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "codecs/more/hdphoto/hdphoto_exif_directory.h"
#include "codecs/photo/exif/exif_block.h"
#include "imageio/io/image_io.h"
#include "platform/pximage/orientation.h"
#include "tests/codecs/more/codec_harness.h"
#include "tests/support/camera_exif.h"

namespace bwtest {
namespace {

using Listing = std::map<std::string, std::vector<std::string>>;

// A small picture of a gradient, so that a turn shows.
void Paint(TPxBitmap& b, int width, int height) {
  b.Allocate(width, height, px24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Byte* p = b.GetScanLine(y) + 3 * x;
      p[0] = Byte(x * 255 / width), p[1] = Byte(y * 255 / height), p[2] = 90;
    }
}

// The main directory's texts the file's directory holds beside the image.
struct Texts {
  const char* name;
  std::map<std::string, std::string> values;  // exiftool's tag name -> text
};

void PrintTo(const Texts& t, std::ostream* out) { *out << t.name; }

void SetText(TIOParamsVals& p, const std::string& tag, const std::string& v) {
  if (tag == "Make") p.SetEXIF_Make(v);
  else if (tag == "Model") p.SetEXIF_Model(v);
  else if (tag == "Software") p.SetEXIF_Software(v);
  else if (tag == "ModifyDate") p.SetEXIF_DateTime(v);
  else if (tag == "Artist") p.SetEXIF_Artist(v);
  else if (tag == "Copyright") p.SetEXIF_Copyright(v);
  else if (tag == "ImageDescription") p.SetEXIF_ImageDescription(v);
  else ADD_FAILURE() << tag;
}

std::string GetText(const TIOParamsVals& p, const std::string& tag) {
  if (tag == "Make") return p.EXIF_Make();
  if (tag == "Model") return p.EXIF_Model();
  if (tag == "Software") return p.EXIF_Software();
  if (tag == "ModifyDate") return p.EXIF_DateTime();
  if (tag == "Artist") return p.EXIF_Artist();
  if (tag == "Copyright") return p.EXIF_Copyright();
  return p.EXIF_ImageDescription();
}

// Texts of up to three characters fit their entries; the encoder wrote their entries only
// when some other text needed room of its own, and stopped the program otherwise.
const Texts kTexts[] = {
    {"MakeAloneShort", {{"Make", "DJI"}}},
    {"EveryTextShort",
     {{"Make", "DJI"}, {"Model", "FC1"}, {"Software", "v2"}, {"ModifyDate", "7"}, {"Artist", "Al"},
      {"Copyright", "(c)"}, {"ImageDescription", "abc"}}},
    {"ShortBesideLong", {{"Make", "Foo"}, {"Model", "Barbaz"}}},
    {"FourCharactersNeedRoom", {{"Make", "Four"}}},
    // The encoder packs the texts that need room one after the other, a text after one of an
    // odd length at an odd offset.
    {"OddLengthsInARow", {{"Make", "NIKON1"}, {"Model", "E4600"}, {"Software", "v1.0.2"}, {"Artist", "Ann Lee"}}},
};

class HdPhotoTexts : public testing::TestWithParam<Texts> {};

// Saved through the I/O object: the file alone stands in the folder, and every reader finds
// each text and nothing else in the main directory.
TEST_P(HdPhotoTexts, AreWrittenWhateverTheirLength) {
  ASSERT_TRUE(ToolsInstalled({"exiftool", "JxrDecApp"}));
  TempDir dir;
  const std::string path = dir.file("a.jxr");
  TPxImageIO io;
  Paint(*io.PxBitmap(), 40, 24);
  io.Params().SetEXIF_HasEXIFData(true);
  for (const auto& [tag, text] : GetParam().values) SetText(io.Params(), tag, text);
  io.SaveToFile(path);
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"a.jxr"});

  TPxImageIO back;
  back.LoadFromFile(path);
  ASSERT_FALSE(back.Aborting()) << back.LastFailureReason();
  EXPECT_EQ(back.PxBitmap()->Width(), 40);
  for (const auto& [tag, text] : GetParam().values) EXPECT_EQ(GetText(back.Params(), tag), text) << tag;

  const CommandResult reference = bwtest::Run("JxrDecApp -i " + Quote(path) + " -o " + Quote(dir.file("a.tif")));
  EXPECT_EQ(reference.exit_code, 0) << reference.out;

  Listing expected;
  for (const auto& [tag, text] : GetParam().values) expected["[IFD0] " + tag] = {text};
  Listing listed = ExifToolGroup(ExifToolTags(path), "[IFD0]");
  // What the file's directory states of the image itself.
  for (const char* own : {"[IFD0] PixelFormat", "[IFD0] Transformation", "[IFD0] ImageWidth", "[IFD0] ImageHeight",
                          "[IFD0] WidthResolution", "[IFD0] HeightResolution", "[IFD0] ImageOffset",
                          "[IFD0] ImageByteCount"})
    EXPECT_EQ(listed.erase(own), 1u) << own;
  EXPECT_EQ(listed, expected);
  // A date of one character is no date, but is written as it was given.
  std::vector<std::string> warnings = ExifToolWarnings(path);
  std::erase_if(warnings, [](const std::string& w) { return w.find("Invalid date/time format") != std::string::npos; });
  EXPECT_EQ(warnings, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Lengths, HdPhotoTexts, testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// What of a listing the file holds: the camera's texts of the main directory, the EXIF,
// Interop and GPS groups, and the maker note's own group of the photo's maker.
Listing Carried(const Listing& all, const CameraExif& exif) {
  Listing carried;
  for (const std::string& group : {std::string("[ExifIFD]"), std::string("[InteropIFD]"), std::string("[GPS]"),
                                   "[" + MakerNoteKindName(exif.Kind) + "]"}) {
    const Listing part = ExifToolGroup(all, group);
    carried.insert(part.begin(), part.end());
  }
  for (const char* tag : {"Make", "Model", "Software", "ModifyDate", "Artist", "Copyright", "ImageDescription"})
    if (const auto main = all.find(std::string("[IFD0] ") + tag); main != all.end()) carried.insert(*main);
  return carried;
}

// What the file lists of the camera's photo: what its directories held, but that a picture
// stored turned by a quarter is written upright, its width the height it had.
Listing Expected(const Listing& before, const CameraExif& exif) {
  Listing expected = Carried(before, exif);
  if (exif.Orientation >= 5)
    std::swap(expected.at("[ExifIFD] ExifImageWidth"), expected.at("[ExifIFD] ExifImageHeight"));
  return expected;
}

// The camera's photo opened and saved as HD Photo: the file written.
std::string SaveAsHdPhoto(const TempDir& dir, const std::string& jpg, TPxImageIO& io) {
  const std::string jxr = dir.file("saved.jxr");
  io.LoadFromFile(jpg);
  EXPECT_FALSE(io.Aborting()) << io.LastFailureReason();
  io.SaveToFile(jxr);
  EXPECT_FALSE(io.Aborting()) << io.LastFailureReason();
  return jxr;
}

class HdPhotoCameraExif : public testing::TestWithParam<CameraExif> {};

// A camera's JPEG opened and saved as HD Photo: exiftool lists every tag of its EXIF, Interop
// and GPS directories and of its maker note in the file with the value it had (lens data,
// owner, user comment and all that no field of the parameters holds), the maker note's
// offsets moved with it where they count from the start of the file, and warns of nothing
// new; the reference decoder decodes the file and our reader reads its EXIF fields back.
TEST_P(HdPhotoCameraExif, KeepsEveryTagOfItsDirectories) {
  ASSERT_TRUE(ToolsInstalled({"exiftool", "JxrDecApp", kConvert}));
  TempDir dir;
  const std::string jpg = dir.file("camera.jpg");
  ASSERT_TRUE(WriteCameraPhoto(jpg, GetParam()));
  TPxImageIO io;
  const std::string jxr = SaveAsHdPhoto(dir, jpg, io);

  const Listing before = ExifToolTags(jpg), after = ExifToolTags(jxr);
  ASSERT_FALSE(ExifToolGroup(before, "[InteropIFD]").empty());
  ASSERT_FALSE(ExifToolGroup(before, "[" + MakerNoteKindName(GetParam().Kind) + "]").empty());
  EXPECT_EQ(ExifToolChanges(Expected(before, GetParam()), Carried(after, GetParam()), {}), std::vector<std::string>{});
  // Every value at an even offset, the maker note's offsets right.
  EXPECT_EQ(NewWarnings(ExifToolWarnings(jpg), ExifToolWarnings(jxr)), std::vector<std::string>{});

  const CommandResult reference = bwtest::Run("JxrDecApp -i " + Quote(jxr) + " -o " + Quote(dir.file("saved.tif")));
  EXPECT_EQ(reference.exit_code, 0) << reference.out;
  TPxImageIO back;
  back.LoadFromFile(jxr);
  ASSERT_FALSE(back.Aborting()) << back.LastFailureReason();
  const TIOParamsVals &was = io.Params(), &is = back.Params();
  EXPECT_EQ(is.EXIF_Make(), was.EXIF_Make());
  EXPECT_EQ(is.EXIF_Model(), was.EXIF_Model());
  EXPECT_EQ(is.EXIF_DateTimeOriginal(), was.EXIF_DateTimeOriginal());
  EXPECT_DOUBLE_EQ(is.EXIF_ExposureTime(), was.EXIF_ExposureTime());
  EXPECT_DOUBLE_EQ(is.EXIF_FNumber(), was.EXIF_FNumber());
  EXPECT_DOUBLE_EQ(is.EXIF_GPSLatitude(), was.EXIF_GPSLatitude());
  EXPECT_DOUBLE_EQ(is.EXIF_GPSLongitude(), was.EXIF_GPSLongitude());
}

INSTANTIATE_TEST_SUITE_P(Makers, HdPhotoCameraExif, testing::ValuesIn(CameraExifCases()),
                         [](const auto& info) { return CameraExifName(info.param) + std::to_string(info.index); });

class HdPhotoHandedDirectories : public testing::TestWithParam<CameraExif> {};

// The encoder takes an entry of the EXIF, GPS or Interop pointer's tag, in any directory it
// copies, for a directory of its own, and places the pointer right only in the file's first
// 64 KB (long texts come before the directories): what it is handed of a camera's EXIF and
// GPS directories holds no such entry, the Interop directory kept in room of its own.
TEST_P(HdPhotoHandedDirectories, HoldNoPointerTheEncoderWouldPlace) {
  std::vector<uint8_t> app1{'E', 'x', 'i', 'f', 0, 0};
  const std::vector<uint8_t> tiff = BuildCameraExif(GetParam());
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  TIOParamsVals params;
  ASSERT_TRUE(DecodeExifBlock(app1.data(), Integer(app1.size()), params));
  const THdpExifDirectories directories = HdpExifDirectories(params, false);
  ASSERT_TRUE(directories.Exif && directories.Exif->Interop && directories.Gps);
  for (const THdpDirectory* directory : {&*directories.Exif, &*directories.Gps}) {
    const std::vector<Byte> handed = directory->Handed();
    // Little-endian, as the encoder takes them.
    const auto get16 = [&handed](size_t at) { return uint16_t(handed.at(at) | (handed.at(at + 1) << 8)); };
    ASSERT_GE(handed.size(), 6u);
    for (size_t i = 0; i < get16(0); ++i) {
      const uint16_t tag = get16(2 + 12 * i);
      EXPECT_TRUE(tag != 0x8769 && tag != 0x8825 && tag != 0xA005) << std::hex << tag;
    }
    // The room the encoder keeps holds the directory as it is laid past the first 64 KB.
    const std::optional<std::vector<Byte>> laid = directory->Lay(0x20000, true);
    ASSERT_TRUE(laid);
    EXPECT_EQ(laid->size(), handed.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Makers, HdPhotoHandedDirectories, testing::ValuesIn(CameraExifCases()),
                         [](const auto& info) { return CameraExifName(info.param) + std::to_string(info.index); });

class HdPhotoLongDescription : public testing::TestWithParam<size_t> {};

// The texts come before the directories in the file: after a description this long, the EXIF
// directory and the Interop directory it leads to stand past the file's first 64 KB, where
// the encoder wrote the Interop pointer outside its buffer (four stray bytes in the
// description, or the program's end). The save succeeds, the description is kept byte for
// byte, every tag of the EXIF and Interop directories reads as it did, with exiftool and
// with our reader, and the reference decoder decodes the file.
TEST_P(HdPhotoLongDescription, KeepsTheInteropDirectoryPastTheFirst64KB) {
  ASSERT_TRUE(ToolsInstalled({"exiftool", "JxrDecApp", kConvert}));
  const CameraExif camera = CameraExifCases().front();
  TempDir dir;
  const std::string jpg = dir.file("camera.jpg"), jxr = dir.file("long.jxr");
  ASSERT_TRUE(WriteCameraPhoto(jpg, camera));
  TPxImageIO io;
  io.LoadFromFile(jpg);
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
  std::string text;
  for (size_t line = 0; text.size() < GetParam(); ++line) text += "line " + std::to_string(line) + " of a description; ";
  text.resize(GetParam());
  io.Params().SetEXIF_ImageDescription(text);
  io.SaveToFile(jxr);
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();

  EXPECT_EQ(bwtest::Run("exiftool -b -IFD0:ImageDescription " + Quote(jxr)).out, text);
  Listing before = ExifToolTags(jpg), after = ExifToolTags(jxr);
  ASSERT_FALSE(ExifToolGroup(before, "[InteropIFD]").empty());
  before.erase("[IFD0] ImageDescription");
  after.erase("[IFD0] ImageDescription");
  EXPECT_EQ(ExifToolChanges(Expected(before, camera), Carried(after, camera), {}), std::vector<std::string>{});
  EXPECT_EQ(NewWarnings(ExifToolWarnings(jpg), ExifToolWarnings(jxr)), std::vector<std::string>{});
  const CommandResult reference = bwtest::Run("JxrDecApp -i " + Quote(jxr) + " -o " + Quote(dir.file("long.tif")));
  EXPECT_EQ(reference.exit_code, 0) << reference.out;
  TPxImageIO back;
  back.LoadFromFile(jxr);
  ASSERT_FALSE(back.Aborting()) << back.LastFailureReason();
  EXPECT_EQ(back.Params().EXIF_ImageDescription(), text);
  EXPECT_DOUBLE_EQ(back.Params().EXIF_ExposureTime(), io.Params().EXIF_ExposureTime());
  // What our reader took of the Interop directory travels on (a TIFF holds the description).
  const std::string tif = dir.file("from_jxr.tif");
  back.SaveToFile(tif);
  ASSERT_FALSE(back.Aborting()) << back.LastFailureReason();
  EXPECT_EQ(ExifToolGroup(ExifToolTags(tif), "[InteropIFD]"), ExifToolGroup(before, "[InteropIFD]"));
}

INSTANTIATE_TEST_SUITE_P(Lengths, HdPhotoLongDescription, testing::Values(70000, 131000));

class HdPhotoOrientation : public testing::TestWithParam<int> {};

// A picture stored turned, its EXIF orientation saying how (a camera's photo opened as it is
// stored), is written upright, for the file's own orientation is set aside by the reference
// decoder and what decodes through it: that decoder and our reader give the picture as its
// orientation shows it, and the EXIF pixel size and the resolution describe it. The caller's
// picture and parameters stay as they were.
TEST_P(HdPhotoOrientation, IsWrittenIntoThePixels) {
  ASSERT_TRUE(ToolsInstalled({"exiftool", "JxrDecApp"}));
  const int orientation = GetParam();
  TempDir dir;
  const std::string jxr = dir.file("turned.jxr"), tif = dir.file("turned.tif");
  TPxImageIO io;
  Paint(*io.PxBitmap(), 40, 24);
  const TPxBitmap stored = *io.PxBitmap();
  TIOParamsVals& p = io.Params();
  p.SetEXIF_HasEXIFData(true);
  p.SetEXIF_Make("Camera");
  p.SetEXIF_Orientation(orientation);
  p.SetEXIF_ExifImageWidth(40);
  p.SetEXIF_ExifImageHeight(24);
  p.SetHDP_Lossless(true);
  p.SetDpiX(150);
  p.SetDpiY(72);
  io.SaveToFile(jxr);
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
  EXPECT_TRUE(SameContainer(*io.PxBitmap(), stored));
  EXPECT_EQ(p.EXIF_Orientation(), orientation);

  TPxBitmap upright = stored;
  ASSERT_TRUE(PxApplyExifOrientation(upright, orientation));
  const CommandResult reference = bwtest::Run("JxrDecApp -i " + Quote(jxr) + " -o " + Quote(tif));
  ASSERT_EQ(reference.exit_code, 0) << reference.out;
  TPxImageIO decoded;
  decoded.LoadFromFile(tif);
  ASSERT_FALSE(decoded.Aborting()) << decoded.LastFailureReason();
  EXPECT_TRUE(SameContainer(*decoded.PxBitmap(), upright));
  TPxImageIO back;
  back.LoadFromFile(jxr);
  ASSERT_FALSE(back.Aborting()) << back.LastFailureReason();
  EXPECT_TRUE(SameContainer(*back.PxBitmap(), upright));
  const bool quarter = orientation >= 5;
  EXPECT_EQ(back.Params().DpiX(), quarter ? 72 : 150);
  EXPECT_EQ(back.Params().DpiY(), quarter ? 150 : 72);
  EXPECT_EQ(ExifToolPixelSize(jxr), std::to_string(upright.Width()) + " " + std::to_string(upright.Height()));
}

INSTANTIATE_TEST_SUITE_P(Orientations, HdPhotoOrientation, testing::Range(1, 9));

// A value of a maker note that lies outside it (here pointed at the block's main directory)
// cannot come along when the note moves: that tag keeps no value, and the rest of the note
// reads as it did.
TEST(HdPhotoMakerNote, LeavesAValueOutsideItBehind) {
  ASSERT_TRUE(ToolsInstalled({"exiftool", kConvert}));
  const CameraExif canon = CameraExifCases().front();
  ASSERT_EQ(canon.Kind, MakerNoteKind::Canon);
  TempDir dir;
  const std::string jpg = dir.file("camera.jpg");
  ASSERT_TRUE(WriteCameraPhoto(jpg, canon, [](std::vector<uint8_t>& tiff) {
    ExifBytes b(tiff);
    const size_t note = b.Get32(b.Entry(b.Directory(0x8769), 0x927C) + 8);
    // The first text of the note's directory, pointed at the block's main directory.
    b.Put32(note + 2 + 8, uint32_t(b.Directory(0)));
  }));
  TPxImageIO io;
  const std::string jxr = SaveAsHdPhoto(dir, jpg, io);
  const Listing before = ExifToolTags(jpg), after = ExifToolTags(jxr);
  Listing note = ExifToolGroup(before, "[Canon]");
  ASSERT_EQ(note.count("[Canon] CanonImageType"), 1u);
  note["[Canon] CanonImageType"] = {""};
  EXPECT_EQ(ExifToolGroup(after, "[Canon]"), note);
  EXPECT_EQ(ExifToolChanges(Expected(before, canon), Carried(after, canon), {"[Canon]"}), std::vector<std::string>{});
  EXPECT_EQ(NewWarnings(ExifToolWarnings(jpg), ExifToolWarnings(jxr)), std::vector<std::string>{});
}

}  // namespace
}  // namespace bwtest
