/*
 * Checks how a file's type is settled from its content, the record for its extension and the
 * caller's verify flag. The cases write chosen bytes under a chosen name and ask
 * DetectFileFileType with the flag on and off. With the flag on, the extension has to support the
 * content; with it off, the content normally stands alone. A plug-in extension overrides both, and
 * a RAW extension overrides TIFF content. Some tests change the shared registry, so the fixture
 * rebuilds it before and after.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "imageio/io/detect.h"
#include "imagebase/registry/file_types.h"
#include "imagebase/registry/registry.h"
#include "tests/imageio/detect_test_streams.h"
#include "tests/support/test_support.h"

namespace {

using namespace detecttest;

const Bytes kPng = Concat({{0x89}, Text("PNG\r\n\x1a\n"), Zeros(40)});
const Bytes kJpeg = Concat({{0xFF, 0xD8, 0xFF, 0xE0}, Zeros(40)});
// A 6-byte header and one 16-byte entry make 22 bytes, the offset given for the image; its 100
// bytes end at 122, the size of the whole file.
const Bytes kIcon = Padded(Concat({LE16(0), LE16(1), LE16(1), {16, 16, 0, 0}, LE16(1), LE16(32),
                                   LE32(100), LE32(22)}), 122);
// Has to stay above kTiffLikeRaw, which copies it while the file's constants are initialised.
const Bytes kTiff = TiffBuilder().Short(256, 40).Short(257, 30).Build();
// TIFF-structured but unknown to the RAW decoders: content says TIFF.
const Bytes kTiffLikeRaw = kTiff;

class DetectFileTest : public ::testing::Test {
 protected:
  void SetUp() override { InitFileFormats(); }
  void TearDown() override { InitFileFormats(); }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_.file(name);
    bwtest::WriteFileBytes(path, bytes);
    return path;
  }
  bwtest::TempDir dir_;
};

TEST_F(DetectFileTest, ContentReconciledWithTheExtension) {
  struct Case { const char* name; const Bytes* bytes; Integer verified; Integer unverified; };
  // Icon content yields to any extension with a record, so "picture.jpg" verifies as JPEG. The RAW
  // override needs TIFF content: "shot.nef" holding a PNG is ftUnknown when verified and PNG when
  // not.
  const Case cases[] = {
      {"photo.png", &kPng, ftPNG, ftPNG},
      {"photo.JPG", &kPng, ftUnknown, ftPNG},       // extension and content disagree
      {"photo.jpeg", &kJpeg, ftJPEG, ftJPEG},
      {"photo.xyz", &kJpeg, ftUnknown, ftJPEG},     // no record for the extension
      {"photo", &kJpeg, ftUnknown, ftJPEG},         // no extension at all
      {"pointer.cur", &kIcon, ftCUR, ftICO},        // weak icon test: the extension decides
      {"picture.ico", &kIcon, ftICO, ftICO},
      {"picture.jpg", &kIcon, ftJPEG, ftICO},
      {"picture.bin", &kIcon, ftUnknown, ftICO},
      {"shot.nef", &kTiffLikeRaw, ftCameraRAW, ftCameraRAW},  // RAW extension over TIFF content
      {"shot.nef", &kPng, ftUnknown, ftPNG},
      {"scan.tif", &kTiff, ftTIFF, ftTIFF},
      {"words.txt", nullptr, ftUnknown, ftUnknown},
  };
  for (const Case& c : cases) {
    const std::string path = Write(c.name, c.bytes ? *c.bytes : Text("plain words\n"));
    EXPECT_EQ(DetectFileFileType(path, true), c.verified) << c.name << " verified";
    EXPECT_EQ(DetectFileFileType(path, false), c.unverified) << c.name;
  }
}

TEST_F(DetectFileTest, PluginExtensionWinsOverTheContent) {
  auto info = std::make_unique<TPxFileFormatInfo>();
  info->FileType = ftFirstPlugin;
  info->Extensions = "NEF;PLG";
  info->TryFunction = BuiltinTryMarker;
  // While the built-in RAW record exists it answers for NEF, and the plug-in would never be asked.
  UnregisterFileFormat(ftCameraRAW);
  RegisterFileFormat(std::move(info));
  for (const char* name : {"shot.nef", "shot.PLG"}) {
    const std::string path = Write(name, kTiff);
    EXPECT_EQ(DetectFileFileType(path, true), ftFirstPlugin) << name;
    EXPECT_EQ(DetectFileFileType(path, false), ftFirstPlugin) << name;
  }
}

TEST_F(DetectFileTest, NoFileNoAnswer) {
  const std::string folder = dir_.file("folder.jpg");
  std::filesystem::create_directory(folder);
  // Opening a pipe for reading waits for a writer, so detection has to rule it out beforehand or
  // this test would hang.
  const std::string fifo = dir_.file("pipe.png");
  ASSERT_EQ(bwtest::Run("mkfifo " + bwtest::Quote(fifo)).exit_code, 0);
  // A plug-in extension must not answer for a file that is not there.
  auto info = std::make_unique<TPxFileFormatInfo>();
  info->FileType = ftFirstPlugin;
  info->Extensions = "PLG";
  RegisterFileFormat(std::move(info));
  // Apart from the empty one, these names carry an extension that has a record, so ftUnknown must
  // come from the lack of a regular file.
  for (const std::string& name : {std::string(), dir_.file("missing.png"), folder, fifo,
                                  dir_.file("missing.plg")}) {
    EXPECT_EQ(DetectFileFileType(name, false), ftUnknown) << name;
    EXPECT_EQ(DetectFileFileType(name, true), ftUnknown) << name;
  }
}

}  // namespace
