// Multi-page TIFF files: pages inserted before any page and removed again, checked with
// libtiff's page count and tiffcmp against the pages as written alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <string>
#include <vector>

#include "codecs/photo/tiff/tiff.h"
#include "codecs/photo/tiff/tiff_delete.h"
#include "tests/codecs/photo/jpeg_test_files.h"
#include "tests/codecs/photo/tiff_test_files.h"
#include "tests/support/test_support.h"
#include "tests/support/tiff_builder.h"

namespace {

using bwtest::Quote;

// Four distinct pages, each also written alone as the reference.
struct PageSpec {
  // The name is also the stem of the reference file, so "A" is written alone as A.tif; names must
  // stay distinct or the references overwrite one another.
  const char* name;
  TPxPixelFormat pf;
  TIOTIFFCompression comp;
  Integer bits, spp;
  TIOTIFFPhotometInterpret photo;
};
// The tests name pages by their position in this table, so reordering it changes what every
// expected list means. Entry 3 is the page that the insertion test adds. The loop that writes the
// references runs to 4 and has to follow the table's length.
const PageSpec kPages[] = {
    {"A", px24RGB, ioTIFF_LZW, 8, 3, ioTIFF_RGB},
    {"B", px8g, ioTIFF_ZIP, 8, 1, ioTIFF_BLACKISZERO},
    {"C", px1g, ioTIFF_G4FAX, 1, 1, ioTIFF_WHITEISZERO},
    {"N", px8p, ioTIFF_PACKBITS, 8, 1, ioTIFF_RGBPALETTE},
};

void Configure(TIOParamsVals& p, const PageSpec& s, Integer index) {
  p.SetTIFF_Compression(s.comp);
  p.SetBitsPerSample(s.bits);
  p.SetSamplesPerPixel(s.spp);
  p.SetTIFF_PhotometInterpret(s.photo);
  p.SetTIFF_ImageIndex(index);
}

// The size grows with k: page 0 is 41 x 23, page 1 is 44 x 24, page 2 is 47 x 25 and page 3 is 50
// x 26. Two pages that changed places therefore differ in size as well as in format. The width of
// 47 also makes the 1-bit page end its rows inside a byte.
TPxBitmap PictureOf(const PageSpec& s, int k) { return tifftest::Picture(s.pf, 41 + 3 * k, 23 + k); }

// A file of the given pages appended one after the other.
std::vector<uint8_t> Build(const std::vector<int>& pages) {
  std::vector<uint8_t> file;
  // The first page is encoded with no existing file and each later one into the bytes gathered so
  // far. Index 1000 lies past any count used here, which means appending, and the encoder's result
  // has to equal the number of pages after each step.
  for (size_t i = 0; i < pages.size(); ++i) {
    TPxBitmap b = PictureOf(kPages[pages[i]], pages[i]);
    TIOParamsVals p;
    Configure(p, kPages[pages[i]], 1000);
    const tifftest::Written w = tifftest::Encode(&b, p, i ? &file : nullptr);
    EXPECT_FALSE(w.aborted);
    EXPECT_EQ(w.result, Integer(i + 1));
    file = w.bytes;
  }
  return file;
}

// The reference files are written once for the whole suite into a shared directory, and the tests
// only read them. Each test makes its own multi-page file in memory, changes it, and hands the
// bytes to ExpectPages, which judges them with libtiff's tools instead of the code under test.
class TiffPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new bwtest::TempDir;
    for (int k = 0; k < 4; ++k) bwtest::WriteFileBytes(Reference(k), Build({k}));
  }
  static void TearDownTestSuite() { delete dir_; }
  static std::string Reference(int k) { return dir_->file(std::string(kPages[k].name) + ".tif"); }

  // Page by page, the file holds exactly the reference pages listed.
  static void ExpectPages(const std::vector<uint8_t>& file, const std::vector<int>& expected) {
    // A directory for this call alone, because tests call this in loops and the file names inside
    // repeat.
    bwtest::TempDir dir;
    const std::string path = dir.file("pages.tif");
    bwtest::WriteFileBytes(path, file);
    const tifftest::ToolReport info = tifftest::TiffInfo(path);
    EXPECT_EQ(info.exit_code, 0) << info.out;
    // A directory with mistakes libtiff can live with may still give exit code 0, so the text is
    // searched for warnings too.
    EXPECT_EQ(info.out.find("Warning"), std::string::npos) << info.out;
    // An ASSERT leaves only this function, not the test that called it, so the caller goes on with
    // its next case.
    ASSERT_EQ(tifftest::TiffInfoPages(path), int(expected.size()));
    // Both sides go through tiffcp, which adds tags of its own to what it copies.
    auto extract = [&dir](const std::string& from, const std::string& name) {
      const std::string to = dir.file(name);
      EXPECT_EQ(bwtest::Run("tiffcp " + Quote(from) + " " + Quote(to) + " 2>/dev/null").exit_code, 0) << from;
      return to;
    };
    for (size_t i = 0; i < expected.size(); ++i) {
      // For tiffcp, a comma and a number after the file name pick one directory, counted from 0:
      // "pages.tif,2" copies only the third page.
      const std::string page = extract(path + "," + std::to_string(i), "page" + std::to_string(i) + ".tif");
      const std::string reference = extract(Reference(expected[i]), "ref" + std::to_string(i) + ".tif");
      const bwtest::CommandResult cmp = bwtest::Run("tiffcmp " + Quote(page) + " " + Quote(reference), true);
      EXPECT_EQ(cmp.exit_code, 0) << "page " << i << ": " << cmp.out;
      EXPECT_EQ(cmp.out, "") << "page " << i;
    }
  }

  static bwtest::TempDir* dir_;
};
bwtest::TempDir* TiffPages::dir_ = nullptr;

struct InsertCase {
  Integer index;
  std::vector<int> expected;
};

TEST_F(TiffPages, InsertGoesBeforeThePageAskedForOrAtTheEnd) {
  const std::vector<uint8_t> file = Build({0, 1, 2});
  // With three pages in the file, 0 to 2 insert before that page. The count itself (3), a number
  // past it (7) and a negative one (-1) all append. The source bytes are const, so each case
  // starts from the same three pages.
  for (const InsertCase& c : {InsertCase{0, {3, 0, 1, 2}}, InsertCase{1, {0, 3, 1, 2}}, InsertCase{2, {0, 1, 3, 2}},
                              InsertCase{3, {0, 1, 2, 3}}, InsertCase{7, {0, 1, 2, 3}}, InsertCase{-1, {0, 1, 2, 3}}}) {
    SCOPED_TRACE(c.index);
    TPxBitmap b = PictureOf(kPages[3], 3);
    TIOParamsVals p;
    Configure(p, kPages[3], c.index);
    const tifftest::Written w = tifftest::Encode(&b, p, &file);
    ASSERT_FALSE(w.aborted);
    EXPECT_EQ(w.result, 4);
    ExpectPages(w.bytes, c.expected);
  }
}

// The numbers to drop are positions in the file, while the expected ones are positions in kPages;
// they agree because the test's file holds all four pages in table order.
struct DeleteCase {
  std::vector<Integer> drop;
  std::vector<int> expected;
};

TEST_F(TiffPages, DeletedPagesGoAndTheOthersKeepTheirDataAndValues) {
  const std::vector<uint8_t> file = Build({0, 1, 2, 3});
  // The list {2, 0} is out of order on purpose: both numbers refer to the file as it was before
  // the call, leaving 1 and 3. Page 9 does not exist, so that case keeps all four.
  for (const DeleteCase& c : {DeleteCase{{1}, {0, 2, 3}}, DeleteCase{{0}, {1, 2, 3}}, DeleteCase{{3}, {0, 1, 2}},
                              DeleteCase{{2, 0}, {1, 3}}, DeleteCase{{9}, {0, 1, 2, 3}}}) {
    TMemoryStream s;
    s.WriteBuffer(file.data(), Int64(file.size()));
    EXPECT_EQ(DeleteTiffFrames(s, c.drop), Integer(c.expected.size()));
    std::vector<uint8_t> rebuilt(size_t(s.Size()));
    // Reading starts at the current position, so the stream is wound back first.
    s.SetPosition(0);
    s.ReadBuffer(rebuilt.data(), s.Size());
    ExpectPages(rebuilt, c.expected);
  }
}

TEST_F(TiffPages, TheStreamEndsRightAfterTheRebuiltData) {
  const std::vector<uint8_t> file = Build({0, 1, 2});
  TMemoryStream s;
  s.WriteBuffer(file.data(), Int64(file.size()));
  Integer kept = 0;
  // This call hands back the new file and leaves the stream as it was: the deletion below still
  // finds three pages there and reports 2. Its size is what the stream must shrink to, with no
  // tail of the longer old data left.
  const auto rebuilt = RebuildTiffWithoutPages(s, {1}, kept);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(DeleteTiffFrame(s, 1), 2);
  EXPECT_EQ(s.Size(), Int64(rebuilt->size()));
  // Without a real drop in size, the equality above would not show that the stream was cut.
  EXPECT_LT(s.Size(), Int64(file.size()));
}

TEST_F(TiffPages, TheFileIsReplacedWholeOrNotAtAll) {
  bwtest::TempDir dir;
  const std::string path = dir.file("three.tif");
  const std::vector<uint8_t> three = Build({0, 1, 2});
  bwtest::WriteFileBytes(path, three);
  // A second name of the old file keeps the old bytes: the new file was written beside it
  // and renamed over the first name, never rewritten in place.
  const std::string old_name = dir.file("old_link.tif");
  ASSERT_EQ(::link(path.c_str(), old_name.c_str()), 0);
  EXPECT_EQ(DeleteTiffFileFrames(path, {0}), 2);
  ExpectPages(bwtest::ReadFileBytes(path), {1, 2});
  EXPECT_EQ(bwtest::ReadFileBytes(old_name), three);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2u) << "a temporary file was left behind";

  // Damage that keeps a page from being copied leaves the file as it was.
  bwtest::TiffBuilder b;
  b.Page().Long(256, 4).Long(257, 1).Short(258, 8).Long(273, 8);  // strips without byte counts
  // This page has no strips at all, so nothing hinders copying it.
  b.Page().Long(256, 4).Long(257, 1);
  const std::vector<uint8_t> damaged = b.Build();
  bwtest::WriteFileBytes(path, damaged);
  // Dropping page 1 means keeping page 0, whose strip has no length to copy by. The result 0 tells
  // that nothing was written.
  EXPECT_EQ(DeleteTiffFileFrames(path, {1}), 0);
  EXPECT_EQ(bwtest::ReadFileBytes(path), damaged);
  // The damaged page itself may go.
  EXPECT_EQ(DeleteTiffFileFrames(path, {0}), 1);

  // A file we may not change raises, as the in-place rewrite did.
  bwtest::WriteFileBytes(path, damaged);
  ::chmod(path.c_str(), 0444);
  // Root may write despite the mode bits, so the check is skipped for it. Renaming over a file
  // needs rights to the directory, not to the file, so the rename alone would not refuse a
  // read-only target.
  if (::geteuid() != 0) EXPECT_ANY_THROW(DeleteTiffFileFrames(path, {0}));
}

}  // namespace

namespace {

// Runs the deletion on a stream in memory and returns everything the stream then holds; kept
// receives the number of pages left.
std::vector<uint8_t> Delete(const std::vector<uint8_t>& file, const std::vector<Integer>& drop, Integer& kept) {
  TMemoryStream s;
  s.WriteBuffer(file.data(), Int64(file.size()));
  kept = DeleteTiffFrames(s, drop);
  std::vector<uint8_t> out(size_t(s.Size()));
  s.SetPosition(0);
  s.ReadBuffer(out.data(), s.Size());
  return out;
}

// Three times -s makes exiftool print bare values without tag names.
std::string ExifTool(const std::string& path, const std::string& args) {
  return bwtest::Run("exiftool -s -s -s " + args + " " + Quote(path)).out;
}

TEST(TiffDelete, PagesThatMoveTakeTheirExifGpsAndJpegStreamAlong) {
  std::vector<uint8_t> file;
  {
    // The filler comes first so that dropping it moves all the data of the two pages behind it.
    TPxBitmap filler = tifftest::Picture(px24RGB, 64, 64);
    TIOParamsVals p;
    file = tifftest::Encode(&filler, p).bytes;
  }
  {
    TPxBitmap b = tifftest::Picture(px24RGB, 20, 10);
    TIOParamsVals p;
    p.SetEXIF_HasEXIFData(true);
    p.SetEXIF_ExposureTime(0.004);
    p.SetEXIF_Make("Maker");
    p.SetEXIF_GPSVersionID("2.2.0.0");
    p.SetEXIF_GPSLatitudeRef("N");
    p.SetEXIF_GPSLatitudeDegrees(45);
    p.SetImageIndex(1);
    file = tifftest::Encode(&b, p, &file).bytes;
  }
  {
    TPxBitmap b = tifftest::Picture(px24RGB, 32, 16);
    TIOParamsVals p;
    p.SetTIFF_Compression(ioTIFF_OLDJPEG);
    p.SetImageIndex(2);
    file = tifftest::Encode(&b, p, &file).bytes;
  }
  Integer kept = 0;
  const std::vector<uint8_t> rebuilt = Delete(file, {0}, kept);
  EXPECT_EQ(kept, 2);
  ASSERT_LT(rebuilt.size(), file.size());

  tifftest::Directory exif, gps, page;
  // The last argument is the tag whose pointer is followed, here from page 0 to its EXIF
  // directory. Page 0 of the rebuilt file was page 1 before.
  tifftest::LoadDirectory(rebuilt, 0, exif, 34665);
  ASSERT_TRUE(exif.ok);
  EXPECT_NEAR(GetTiffTagRational(exif.env, 33434, 0), 0.004, 1e-9);
  tifftest::LoadDirectory(rebuilt, 0, gps, 34853);
  ASSERT_TRUE(gps.ok);
  EXPECT_EQ(GetTiffTagMiniString(gps.env, 1, true), "N");
  EXPECT_DOUBLE_EQ(GetTiffTagRationalIndexed(gps.env, 2, 0, 0), 45);

  bwtest::TempDir dir;
  const std::string before = dir.file("before.tif"), after = dir.file("after.tif");
  bwtest::WriteFileBytes(before, file);
  bwtest::WriteFileBytes(after, rebuilt);
  EXPECT_EQ(ExifTool(after, "-Make -ExposureTime -GPSLatitude -GPSLatitudeRef"),
            ExifTool(before, "-Make -ExposureTime -GPSLatitude -GPSLatitudeRef"));
  // The old-style JPEG page's interchange stream and scan moved whole.
  tifftest::Directory old_page;
  tifftest::LoadDirectory(file, 2, old_page);
  tifftest::LoadDirectory(rebuilt, 1, page);
  ASSERT_TRUE(page.ok && old_page.ok);
  // Cuts out the bytes that an offset tag and a length tag describe. A range running past the end
  // of the file gives an empty vector.
  auto bytes = [](const std::vector<uint8_t>& f, const tifftest::Directory& d, Word at, Word length) {
    const size_t from = size_t(d.Int(at)), n = size_t(d.Int(length));
    return from + n <= f.size() ? std::vector<uint8_t>(f.begin() + from, f.begin() + from + n) : std::vector<uint8_t>{};
  };
  // A changed offset proves that the stream really moved, and the check for a non-empty source
  // keeps two failed ranges from comparing as equal.
  EXPECT_NE(page.Int(513), old_page.Int(513));
  EXPECT_FALSE(bytes(file, old_page, 513, 514).empty());
  EXPECT_EQ(bytes(rebuilt, page, 513, 514), bytes(file, old_page, 513, 514));
  EXPECT_EQ(bytes(rebuilt, page, 273, 279), bytes(file, old_page, 273, 279));
}

TEST(TiffDelete, SubImagesAreCopiedWithTheirStrips) {
  bwtest::TiffBuilder b(true);  // big-endian files keep their byte order
  // Both pages use this strip, so deleting the first must not take away the data of the second.
  const uint32_t strip = b.AddData({1, 2, 3, 4, 5, 6, 7, 8});
  const uint32_t sub_strip = b.AddData({9, 8, 7, 6});
  b.Page().Long(256, 8).Long(257, 1).Short(258, 8).Short(262, 1).Long(273, strip).Long(279, 8);
  // This directory is not in the chain of pages; only the pointer in tag 330 leads to it.
  auto& sub = b.Dir();
  sub.Long(256, 4).Long(257, 1).Short(258, 8).Short(262, 1).Long(273, sub_strip).Long(279, 4);
  b.Page().Long(256, 8).Long(257, 1).Short(258, 8).Short(262, 1).Long(273, strip).Long(279, 8).Pointer(330, b.IndexOf(sub));
  const std::vector<uint8_t> file = b.Build();
  Integer kept = 0;
  const std::vector<uint8_t> rebuilt = Delete(file, {0}, kept);
  ASSERT_EQ(kept, 1);
  EXPECT_EQ(rebuilt[0], 'M');
  tifftest::Directory d;
  tifftest::LoadDirectory(rebuilt, 0, d, 330);
  ASSERT_TRUE(d.ok);
  const Cardinal at = Cardinal(d.Int(273));
  ASSERT_LE(at + 4, rebuilt.size());
  EXPECT_EQ(std::vector<uint8_t>(rebuilt.begin() + at, rebuilt.begin() + at + 4), (std::vector<uint8_t>{9, 8, 7, 6}));
}

TEST(TiffDelete, StripOffsetsBeyondSixteenBitsBecomeLongs) {
  bwtest::TiffBuilder b;
  const uint32_t small = b.AddData({10, 20, 30, 40});
  // The small strip lies in front of this one, so its offset fits the 16-bit entry of page 1. The
  // rebuilt file puts the 70000 bytes of page 0 first, which pushes the small strip past 65535.
  const uint32_t big = b.AddData(std::vector<uint8_t>(70000, 7));
  b.Page().Long(256, 70000).Long(257, 1).Short(258, 8).Short(262, 1).Long(273, big).Long(279, 70000);
  b.Page().Long(256, 4).Long(257, 1).Short(258, 8).Short(262, 1).Short(273, small).Short(279, 4);
  const std::vector<uint8_t> file = b.Build();
  ASSERT_LT(small, 65536u);
  Integer kept = 0;
  // There is no page 9, so both pages stay, yet the file is still laid out anew.
  const std::vector<uint8_t> rebuilt = Delete(file, {9}, kept);
  ASSERT_EQ(kept, 2);
  tifftest::Directory d;
  tifftest::LoadDirectory(rebuilt, 1, d);
  ASSERT_TRUE(d.ok);
  // A single Long fits in the entry itself, so DataPos is the strip's offset, not the place of a
  // list.
  const TTIFFTAG* offsets = d.Entry(273);
  ASSERT_NE(offsets, nullptr);
  EXPECT_EQ(offsets->DataType, ttLong);
  ASSERT_GT(offsets->DataPos, 65535u);
  EXPECT_EQ(std::vector<uint8_t>(rebuilt.begin() + offsets->DataPos, rebuilt.begin() + offsets->DataPos + 4),
            (std::vector<uint8_t>{10, 20, 30, 40}));
  bwtest::TempDir dir;
  bwtest::WriteFileBytes(dir.file("r.tif"), rebuilt);
  const tifftest::ToolReport info = tifftest::TiffInfo(dir.file("r.tif"));
  EXPECT_EQ(info.exit_code, 0) << info.out;
}

TEST(TiffDelete, LoopsEndAndPointersIntoThemAreDropped) {
  bwtest::TiffBuilder b;
  auto& p0 = b.Page();
  // Both references are used after further calls on the builder, so it must not move its
  // directories when one is added.
  auto& p1 = b.Page();
  p0.Long(256, 1).Long(257, 1);
  p1.Long(256, 2).Long(257, 1).Pointer(34665, b.IndexOf(p1));  // EXIF pointing at its own page
  p1.NextIs(b.IndexOf(p0));                                      // and the chain back to the start
  Integer kept = 0;
  const std::vector<uint8_t> rebuilt = Delete(b.Build(), {0}, kept);
  EXPECT_EQ(kept, 1);
  tifftest::Directory d;
  tifftest::LoadDirectory(rebuilt, 0, d);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.pages, 1);
  // Width 2 identifies the second page as the survivor.
  EXPECT_EQ(d.Int(256), 2);
  EXPECT_FALSE(d.Has(34665));
}

TEST(TiffDelete, WhatIsNotATiffIsLeftAlone) {
  const std::vector<uint8_t> junk{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
  Integer kept = 0;
  EXPECT_EQ(Delete(junk, {0}, kept), junk);
  EXPECT_EQ(kept, 0);
}

}  // namespace
