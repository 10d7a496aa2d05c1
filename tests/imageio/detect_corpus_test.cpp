// Detection over files written by tools nobody here wrote, compared with file(1). The files
// come from make_detect_corpus.sh; formats no tool writes (the metafiles, AVI) are built
// here from their published header layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "imageio/io/detect.h"
#include "imagebase/registry/file_types.h"
#include "imagebase/registry/registry.h"
#include "tests/imageio/detect_test_streams.h"
#include "tests/support/test_support.h"

namespace {

using namespace detecttest;
namespace fs = std::filesystem;

// What file(1) calls each format, most specific first.
Integer FileTypeFromFileOutput(const std::string& description) {
  // The first match wins, so a phrase contained in a longer one must come after it. With the two
  // JPEG 2000 rows swapped, a codestream would be reported as ftJP2.
  struct Kind { const char* words; Integer type; };
  static const Kind kinds[] = {
      {"JPEG-XR", ftHDPhoto},
      {"JPEG 2000 codestream", ftJ2K},
      {"JPEG 2000", ftJP2},
      {"JPEG image data", ftJPEG},
      {"TIFF image data", ftTIFF},
      {"GIF image data", ftGIF},
      {"PNG image data", ftPNG},
      {"DCX multi-page", ftDCX},
      {"PCX", ftPCX},
      {"PC bitmap", ftBMP},
      {"icon resource", ftICO},
      {"cursor resource", ftCUR},
      {"DICOM", ftDICOM},
      {"Targa image data", ftTGA},
      {"Netpbm image data", ftPXM},
      {"PostScript document", ftPS},
      {"PDF document", ftPDF},
      {"Photoshop Image", ftPSD},
      {"Windows Enhanced Metafile", ftEMF},
      {"Windows metafile", ftWMF},
      {"AVI", ftAVI},
  };
  for (const Kind& k : kinds)
    if (description.find(k.words) != std::string::npos) return k.type;
  // A description that matches no row counts as ftUnknown, so file(1) not knowing the data and
  // this table not knowing the words look the same to the callers.
  return ftUnknown;
}

// Where detection and file(1) disagree by design.
struct Disagreement {
  const char* file;
  // Both answers are stored and both are checked, so an entry that no longer holds makes the test
  // fail instead of hiding a change.
  Integer file_says;
  Integer we_say;
  const char* why;
};
const Disagreement kDisagreements[] = {
    {"ghostscript.ps", ftPS, ftUnknown, "PostScript is only written: it has no content test"},
    {"ghostscript.eps", ftPS, ftUnknown, "PostScript is only written: it has no content test"},
    {"ghostscript.pdf", ftPDF, ftUnknown, "PDF is only written: it has no content test"},
};

// Needs the exact file name. A null result means that detection and file(1) must agree on that
// file.
const Disagreement* FindDisagreement(const std::string& name) {
  for (const Disagreement& d : kDisagreements)
    if (name == d.file) return &d;
  return nullptr;
}

class DetectCorpusTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The tests share this directory, so one that
  // adds files has to remove them again.
  static void SetUpTestSuite() {
    dir_ = new bwtest::TempDir;
    const std::string script = std::string(BW_SOURCE_DIR) + "/tests/imageio/make_detect_corpus.sh";
    // A format that the script did not write shows up as a zero count in
    // CorpusHoldsEveryFormatTheToolsWrite.
    bwtest::Run("sh " + bwtest::Quote(script) + " " + bwtest::Quote(dir_->path().string()) +
                " >/dev/null 2>&1");
    WriteHandMade();
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Detection consults the records for the file's extension, so each test starts from the built-in
  // table.
  void SetUp() override { InitFileFormats(); }

  static void WriteHandMade() {
    // The fields add up to 18 bytes, which are the 9 words that the second field states as the
    // header size.
    const Bytes wmf_header = Concat({LE16(1), LE16(9), LE16(0x300), LE32(100), LE16(1), LE32(10), LE16(0)});
    bwtest::WriteFileBytes(dir_->file("handmade.wmf"), Padded(wmf_header, 80));
    // The placeable form puts 22 bytes, a 4-byte key and 18 more, before the same header.
    bwtest::WriteFileBytes(dir_->file("handmade-placeable.wmf"),
                           Padded(Concat({LE32(0x9AC6CDD7), Zeros(18), wmf_header}), 100));
    // The signature has to lie at offset 40: two 4-byte fields and 32 zero bytes come before it.
    bwtest::WriteFileBytes(dir_->file("handmade.emf"),
                           Padded(Concat({LE32(1), LE32(108), Zeros(32), LE32(0x464D4520)}), 200));
    // RIFF and a 4-byte size come first, which puts the form type "AVI " at offset 8.
    bwtest::WriteFileBytes(dir_->file("handmade.avi"),
                           Padded(Concat({Text("RIFF"), LE32(1000), Text("AVI LIST")}), 80));
  }

  static std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_->path()))
      names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting keeps the order of checks and failures the
    // same from run to run.
    std::sort(names.begin(), names.end());
    return names;
  }

  static bwtest::TempDir* dir_;
};

bwtest::TempDir* DetectCorpusTest::dir_ = nullptr;

// The other tests loop over whatever files exist and would pass on an empty directory. This one
// makes sure there is something to test.
TEST_F(DetectCorpusTest, CorpusHoldsEveryFormatTheToolsWrite) {
  std::map<Integer, int> by_type;
  for (const std::string& name : Files()) ++by_type[DetectFileFileType(dir_->file(name), false)];
  // PostScript and PDF are left out because they have no content test and are detected as
  // ftUnknown.
  for (Integer type : {ftTIFF, ftGIF, ftJPEG, ftPCX, ftBMP, ftICO, ftCUR, ftPNG, ftDICOM, ftWMF,
                       ftEMF, ftTGA, ftPXM, ftJP2, ftJ2K, ftAVI, ftDCX, ftPSD, ftHDPhoto})
    EXPECT_GT(by_type[type], 0) << "no corpus file detected as type " << type;
}

TEST_F(DetectCorpusTest, AgreesWithFileForEveryFormatBothKnow) {
  ASSERT_TRUE(bwtest::HaveTool("file"));
  for (const std::string& name : Files()) {
    const std::string path = dir_->file(name);
    // With -b the output leaves out the file name, so a name such as "ghostscript.pdf" cannot
    // influence the phrase search.
    const std::string description = bwtest::Run("file -b " + bwtest::Quote(path)).out;
    const Integer file_says = FileTypeFromFileOutput(description);
    const Integer we_say = DetectFileFileType(path, false);
    // A listed file is held to its two recorded answers and then skips the equality check below.
    if (const Disagreement* d = FindDisagreement(name)) {
      EXPECT_EQ(file_says, d->file_says) << name << ": " << description;
      EXPECT_EQ(we_say, d->we_say) << name << ": " << d->why;
      continue;
    }
    EXPECT_EQ(we_say, file_says) << name << ": file(1) says " << description;
  }
}

// Data that the ordered tests recognise on purpose where file(1) does not, or as something
// else. Each case is checked against file(1) too, so the table stays true.
TEST_F(DetectCorpusTest, DeliberateDisagreementsWithFile) {
  struct Case { const char* name; Bytes bytes; Integer file_says; Integer we_say; const char* why; };
  // In the first case this PNG follows a 12-byte JFIF stream header. The answer must still be
  // JPEG, which shows that the stream header is tested before the image signature.
  const Bytes png = Concat({{0x89}, Text("PNG\r\n\x1a\n"), Zeros(40)});
  const Case cases[] = {
      {"stream-header-jfif.bin", Concat({Text("JFIF"), Zeros(8), png}), ftUnknown, ftJPEG,
       "the I/O object's own 12-byte stream header names the format before any data"},
      {"stream-header-pcx.bin", Padded(Concat({Text("PCX"), {0}}), 24), ftUnknown, ftPCX,
       "the I/O object's own stream header"},
      {"stream-header-tiff.bin", Padded(Concat({Text("TIFF"), {0}}), 24), ftUnknown, ftTIFF,
       "the I/O object's own stream header"},
      {"jpeg-after-junk.bin", Concat({Text("\r\n\r\n"), {0xFF, 0xD8, 0xFF, 0xE0}, Zeros(40)}), ftUnknown, ftJPEG,
       "a JPEG start anywhere in the first 150 bytes counts"},
      {"gif-signature-only.bin", Padded(Text("GIFxx"), 24), ftUnknown, ftGIF,
       "the three bytes GIF suffice"},
      {"bm-signature-only.bin", Padded(Text("BM"), 22), ftUnknown, ftBMP,
       "the two bytes BM suffice"},
      {"pcx-first-bytes.bin", Padded({0x0A, 5}, 202), ftUnknown, ftPCX,
       "byte 0x0A and a version up to 5 suffice"},
      {"camera.bin", SmallDng(), ftTIFF, ftCameraRAW,
       "a TIFF-structured camera RAW file is RAW, never TIFF"},
  };
  for (const Case& c : cases) {
    // The names end in ".bin", which no built-in record lists, so the extension cannot supply the
    // answer.
    const std::string path = dir_->file("deliberate-" + std::string(c.name));
    bwtest::WriteFileBytes(path, c.bytes);
    const std::string description = bwtest::Run("file -b " + bwtest::Quote(path)).out;
    EXPECT_EQ(FileTypeFromFileOutput(description), c.file_says) << c.name << ": " << description;
    EXPECT_EQ(DetectFileFileType(path, false), c.we_say) << c.name << ": " << c.why;
    // Files left behind would be picked up by the tests that list the directory, and
    // AgreesWithFile would then fail on them.
    std::filesystem::remove(path);
  }
}

TEST_F(DetectCorpusTest, DetectedTypeIsTheExtensionsType) {
  for (const std::string& name : Files()) {
    const std::string path = dir_->file(name);
    const Integer we_say = DetectFileFileType(path, false);
    // AVI has no record, so its extension cannot confirm the content.
    if (we_say == ftUnknown || we_say == ftAVI) continue;
    // Verification keeps a content answer that the extension confirms.
    EXPECT_EQ(DetectFileFileType(path, true), we_say) << name;
  }
}

TEST_F(DetectCorpusTest, EveryPrefixOfEveryFileIsSafeToDetect) {
  for (const std::string& name : Files()) {
    const Bytes whole = bwtest::ReadFileBytes(dir_->file(name));
    // Cuts run from the empty stream up to 600 bytes or the whole file if that is shorter, well
    // past the 150 positions that the JPEG scan covers.
    const size_t limit = std::min<size_t>(whole.size(), 600);
    for (size_t len = 0; len <= limit; ++len) {
      auto s = StreamOf(Head(whole, len));
      const Integer type = DetectStreamFileType(*s);
      EXPECT_EQ(s->Position(), 0) << name << " cut at " << len;
      // A shortened file may lose its signature or resemble another format, so no particular type
      // is expected, only a valid code and an unmoved stream.
      EXPECT_GE(type, ftUnknown);
    }
  }
}

}  // namespace
