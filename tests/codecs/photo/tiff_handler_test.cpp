// The in-memory TIFF editor: whole files and single pages written back as libtiff reads
// them, tag queries and edits, page moves, and the EXIF injection built on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/photo/tiff/tiff.h"
#include "codecs/photo/tiff/tiff_handler.h"
#include "codecs/photo/tiff/tiff_inject.h"
#include "tests/codecs/photo/jpeg_test_files.h"
#include "tests/codecs/photo/tiff_test_files.h"
#include "tests/support/test_support.h"
#include "tests/support/tiff_builder.h"

namespace {

using bwtest::Quote;

// Runs a TIFF handler against files built in memory or by command-line tools, then checks its
// output with libtiff's tools, ImageMagick and exiftool. TwoPages makes the usual input, Read
// loads bytes into a handler and Written takes them out again, so an edit is tested by comparing
// the bytes before and after. ExpectSameTiff is the strict comparison, covering tags as well as
// pixels. The injection tests at the end call InjectTiffExif and then reread its result. Handlers
// and temporary directories belong to a single test, so no state passes between tests.
std::vector<uint8_t> TwoPages() {
  // The sizes differ on purpose: later tests tell the pages apart by tag 256, which is 33 on the
  // colour page and 17 on the gray one.
  TPxBitmap a = tifftest::Picture(px24RGB, 33, 21), b = tifftest::Picture(px8g, 17, 40);
  TIOParamsVals pa, pb;
  pa.SetTIFF_Compression(ioTIFF_LZW);
  pa.SetTIFF_StripCount(3);
  pa.SetTIFF_ImageDescription("first page");
  pb.SetTIFF_Compression(ioTIFF_ZIP);
  pb.SetBitsPerSample(8), pb.SetSamplesPerPixel(1), pb.SetTIFF_PhotometInterpret(ioTIFF_BLACKISZERO);
  // Index 1, together with the bytes of the first page handed to Encode, makes the gray picture
  // the second page of that file instead of a file of its own.
  pb.SetImageIndex(1);
  const std::vector<uint8_t> first = tifftest::Encode(&a, pa).bytes;
  return tifftest::Encode(&b, pb, &first).bytes;
}

// The default of -1 is no page number, so all pages are written. The cast lets the tests pass a
// handler they only mean to read.
std::vector<uint8_t> Written(const TPxTIFFHandler& h, Integer page = -1) {
  TMemoryStream out;
  const_cast<TPxTIFFHandler&>(h).WriteStream(out, page);
  return out.Release();
}

// The stream ends with this call, and some callers pass a temporary vector, so the handler must
// hold its own copy of whatever it needs once ReadStream returns.
bool Read(TPxTIFFHandler& h, const std::vector<uint8_t>& bytes) {
  TPxMemStream s(bytes.data(), Int64(bytes.size()));
  return h.ReadStream(s);
}

// Every page of two files matches in tags and pixels, as tiffcmp sees it.
void ExpectSameTiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  bwtest::TempDir dir;
  bwtest::WriteFileBytes(dir.file("a.tif"), a);
  bwtest::WriteFileBytes(dir.file("b.tif"), b);
  // Only the second file is examined for warnings, so the rewritten bytes belong in b and the
  // reference in a.
  const tifftest::ToolReport info = tifftest::TiffInfo(dir.file("b.tif"));
  EXPECT_EQ(info.exit_code, 0) << info.out;
  EXPECT_EQ(info.out.find("Warning"), std::string::npos) << info.out;
  EXPECT_EQ(tifftest::TiffInfoPages(dir.file("a.tif")), tifftest::TiffInfoPages(dir.file("b.tif")));
  const bwtest::CommandResult cmp = bwtest::Run("tiffcmp " + Quote(dir.file("a.tif")) + " " + Quote(dir.file("b.tif")), true);
  EXPECT_EQ(cmp.exit_code, 0) << cmp.out;
  // tiffcmp names each directory after the first; anything else is a difference.
  std::string differences = cmp.out;
  // Each pass cuts one line, newline included: with "Directory " at 0 and the newline at 12, the
  // count is 12 + 1 - 0 = 13. Whatever text is left over is a real difference.
  for (size_t at; (at = differences.find("Directory ")) != std::string::npos;)
    differences.erase(at, differences.find('\n', at) + 1 - at);
  EXPECT_EQ(differences, "") << cmp.out;
}

TEST(TiffHandler, TwoPagesWrittenBackAreTheSamePagesWithSortedTags) {
  const std::vector<uint8_t> file = TwoPages();
  TPxTIFFHandler h;
  ASSERT_TRUE(Read(h, file));
  ASSERT_EQ(h.GetPagesCount(), 2);
  EXPECT_TRUE(h.LittleEndian());
  EXPECT_EQ(h.Version(), 42);
  // Values added out of order come out sorted.
  h.SetValue(0, 305, ttAscii, std::string("editor"));
  const std::vector<uint8_t> again = Written(h);
  tifftest::Directory d;
  tifftest::LoadDirectory(again, 0, d);
  ASSERT_TRUE(d.ok);
  // The comparison is strict, so a tag code stored twice fails here just as a wrong order does.
  for (size_t i = 1; i < d.env.IFD.size(); ++i) EXPECT_LT(d.env.IFD[i - 1].IdTag, d.env.IFD[i].IdTag);
  EXPECT_EQ(GetTiffTagString(d.env, 305, true), "editor");
  // The added tag has to go before the comparison, because tiffcmp compares tag 305 too.
  h.DeleteTag(0, h.FindTag(0, 305));
  ExpectSameTiff(file, Written(h));

  const std::vector<uint8_t> second = Written(h, 1);
  tifftest::Directory only;
  tifftest::LoadDirectory(second, 0, only);
  EXPECT_EQ(only.pages, 1);
  EXPECT_EQ(only.Int(256), 17);
  // A page number that is not a page writes them all.
  tifftest::LoadDirectory(Written(h, 5), 0, only);
  EXPECT_EQ(only.pages, 2);
}

TEST(TiffHandler, BigEndianFilesStayBigEndian) {
  bwtest::TempDir dir;
  // Samples of 16 bits make the pixel data depend on the byte order as well as the tags, so a
  // mix-up in either shows in the comparison.
  jpegtest::MustRun(std::string(bwtest::kConvert) + " -size 29x13 gradient:red-blue -depth 16 -compress lzw " +
                    Quote(dir.file("ii.tif")));
  jpegtest::MustRun("tiffcp -B " + Quote(dir.file("ii.tif")) + " " + Quote(dir.file("mm.tif")));
  const std::vector<uint8_t> file = bwtest::ReadFileBytes(dir.file("mm.tif"));
  ASSERT_EQ(file[0], 'M');
  TPxTIFFHandler h;
  ASSERT_TRUE(h.ReadFile(dir.file("mm.tif")));
  EXPECT_FALSE(h.LittleEndian());
  h.WriteFile(dir.file("again.tif"));
  const std::vector<uint8_t> again = bwtest::ReadFileBytes(dir.file("again.tif"));
  EXPECT_EQ(again[0], 'M');
  ExpectSameTiff(file, again);
}

TEST(TiffHandler, OldStyleJpegPagesKeepTheirInterchangeStream) {
  TPxBitmap b = tifftest::Picture(px24RGB, 32, 24);
  TIOParamsVals p;
  p.SetTIFF_Compression(ioTIFF_OLDJPEG);
  const std::vector<uint8_t> file = tifftest::Encode(&b, p).bytes;
  TPxTIFFHandler h;
  ASSERT_TRUE(Read(h, file));
  EXPECT_LT(h.FindTag(0, 273), 0);  // made again from the interchange stream
  const std::vector<uint8_t> again = Written(h);
  tifftest::Directory before, after;
  tifftest::LoadDirectory(file, 0, before);
  tifftest::LoadDirectory(again, 0, after);
  ASSERT_TRUE(after.Has(273));
  // The two offsets may move when the file is laid out again, but the strip must stay at the same
  // place inside the interchange stream. A stream at 8 with its strip at 600 may become 108 and
  // 700: the distance is 592 both times.
  EXPECT_EQ(after.Int(273) - after.Int(513), before.Int(273) - before.Int(513));
  bwtest::TempDir dir;
  bwtest::WriteFileBytes(dir.file("a.tif"), file);
  bwtest::WriteFileBytes(dir.file("b.tif"), again);
  EXPECT_EQ(tifftest::LibtiffRgbSamples(dir.file("b.tif")).samples, tifftest::LibtiffRgbSamples(dir.file("a.tif")).samples);
}

TEST(TiffHandler, QueriesAnswerForEveryType) {
  bwtest::TiffBuilder b;
  b.Page()
      .Ascii(270, "abc")
      .Raw(305, ttAscii, 5, {'a', 'b', 'c', 0, 0})
      .Bytes(700, {200})
      .Raw(40000, ttSByte, 1, {0xFE})
      .Shorts(258, {8, 16, 65535})
      .Long(256, 4000000000u)
      .Raw(40001, ttSLong, 1, {0xFF, 0xFF, 0xFF, 0xFF})
      .Rational(282, 300, 1)
      .Rationals(40002, {{-3, 4}}, ttSRational)
      .Raw(40003, ttFloat, 1, {0x00, 0x00, 0x20, 0x40})
      .Raw(40004, ttDouble, 1, {0, 0, 0, 0, 0, 0, 0x14, 0x40});
  TPxTIFFHandler h;
  ASSERT_TRUE(Read(h, b.Build()));
  auto tag = [&h](Integer code) { return h.FindTag(0, code); };
  EXPECT_EQ(h.GetString(0, tag(270)), "abc");
  // The stored count is 5 with two closing zeros, and neither zero may end up in the string.
  EXPECT_EQ(h.GetString(0, tag(305)), "abc");
  // -1 is what FindTag gives for an absent tag, so its result can go straight into the getters
  // without a check.
  EXPECT_EQ(h.GetString(0, -1), "");
  EXPECT_EQ(h.GetInteger(0, tag(700), 0), 200);
  // The byte 0xFE is 254 unsigned; as a signed byte it is 254 - 256 = -2.
  EXPECT_EQ(h.GetInteger(0, tag(40000), 0), -2);
  EXPECT_EQ(h.GetInteger(0, tag(258), 2), 65535);
  EXPECT_EQ(h.GetInteger(0, tag(258), 3), 0);  // past the last element
  // This is above 2147483647, the largest signed 32-bit value, so it must be read as unsigned and
  // returned in a wider type. The signed tag 40001 below, with all its bits set, must give -1
  // instead.
  EXPECT_EQ(h.GetInteger(0, tag(256), 0), 4000000000LL);
  EXPECT_EQ(h.GetInteger(0, tag(40001), 0), -1);
  EXPECT_DOUBLE_EQ(h.GetFloat(0, tag(282), 0), 300);
  EXPECT_DOUBLE_EQ(h.GetFloat(0, tag(40002), 0), -0.75);
  // The bytes 00 00 20 40 read as little-endian 0x40200000, which is 1.25 * 2 = 2.5.
  EXPECT_DOUBLE_EQ(h.GetFloat(0, tag(40003), 0), 2.5);
  EXPECT_DOUBLE_EQ(h.GetFloat(0, tag(40004), 0), 5);
  // std::get throws when the value holds another type, so these three lines also pin down which
  // type GetValue picks: text, Int64 for whole numbers, Double for rationals.
  EXPECT_EQ(std::get<std::string>(h.GetValue(0, tag(270), 0)), "abc");
  EXPECT_EQ(std::get<Int64>(h.GetValue(0, tag(258), 1)), 16);
  EXPECT_DOUBLE_EQ(std::get<Double>(h.GetValue(0, tag(282), 0)), 300);
  EXPECT_EQ(h.GetTagType(0, tag(282)), ttRational);
  EXPECT_EQ(h.GetTagLength(0, tag(258)), 3);
  EXPECT_EQ(h.GetTagLengthInBytes(0, tag(258)), 6);
  // Page 3 does not exist. The queries answer with 0 or -1 for it and do not fail.
  EXPECT_EQ(h.GetTagLength(3, 0), 0);
  EXPECT_EQ(h.GetTagCode(3, 0), -1);
  EXPECT_EQ(h.FindTag(3, 270), -1);
  EXPECT_EQ(h.GetTagDescription(0, tag(282)), "XResolution");
  EXPECT_EQ(TiffTagName(271), "Manufacturer");
  EXPECT_EQ(TiffTagName(999), "Unknown");
}

TEST(TiffHandler, SetValueStoresOneValueInTheFilesByteOrder) {
  for (bool big : {false, true}) {
    bwtest::TiffBuilder b(big);
    b.Page().Long(256, 1).Long(257, 1);
    TPxTIFFHandler h;
    ASSERT_TRUE(Read(h, b.Build()));
    h.SetValue(0, 282, ttRational, 2.5);
    // Tag 256 was built as a long; setting it replaces both its type and its value.
    h.SetValue(0, 256, ttShort, Int64(640));
    h.SetValue(0, 305, ttAscii, std::string("longer than four"));
    const Integer r = h.FindTag(0, 282);
    EXPECT_DOUBLE_EQ(h.GetFloat(0, r, 0), 2.5);
    EXPECT_EQ(h.GetTagType(0, h.FindTag(0, 256)), ttShort);
    EXPECT_EQ(h.GetInteger(0, h.FindTag(0, 256), 0), 640);
    // Sixteen characters and the closing zero. That is more than the four bytes a directory entry
    // can hold itself, so the text has to be stored outside the entry.
    EXPECT_EQ(h.GetTagLength(0, h.FindTag(0, 305)), 17);
    // 2.5 is stored as 25000/10000.
    const Byte* raw = h.GetValueRAW(0, r, 0);
    // 25000 is 0x61A8 and 10000 is 0x2710, each a four-byte number. The first row is the
    // little-endian form and the second the big-endian one, so the bool picks the row.
    const Byte expected[2][8] = {{0xA8, 0x61, 0, 0, 0x10, 0x27, 0, 0}, {0, 0, 0x61, 0xA8, 0, 0, 0x27, 0x10}};
    EXPECT_EQ(0, std::memcmp(raw, expected[big], 8));
    tifftest::Directory d;
    tifftest::LoadDirectory(Written(h), 0, d);
    EXPECT_DOUBLE_EQ(GetTiffTagRational(d.env, 282, 0), 2.5);
    EXPECT_EQ(GetTiffTagString(d.env, 305, true), "longer than four");
    EXPECT_EQ(d.Int(256), 640);
  }
}

TEST(TiffHandler, CopyTagOnlyBetweenHandlersOfOneByteOrder) {
  bwtest::TiffBuilder little, big(true);
  little.Page().Long(256, 1).Ascii(271, "Little maker");
  big.Page().Long(256, 1).Ascii(271, "Big maker");
  TPxTIFFHandler l, m, l2;
  ASSERT_TRUE(Read(l, little.Build()));
  ASSERT_TRUE(Read(m, big.Build()));
  // The copy goes into the handler it is called on. Tag data is kept in the file's byte order, so
  // a copy across orders is refused and the old value stays.
  m.CopyTag(0, m.FindTag(0, 271), l, 0);
  EXPECT_EQ(m.GetString(0, m.FindTag(0, 271)), "Big maker");
  ASSERT_TRUE(Read(l2, little.Build()));
  l2.SetValue(0, 271, ttAscii, std::string("Other"));
  l.CopyTag(0, l.FindTag(0, 271), l2, 0);
  EXPECT_EQ(l.GetString(0, l.FindTag(0, 271)), "Other");
  // Still two tags: the copied one took the place of the tag with the same code.
  EXPECT_EQ(l.GetTagsCount(0), 2);
  l.CopyTag(0, -1, l2, 0);
  EXPECT_EQ(l.GetTagsCount(0), 2);
}

TEST(TiffHandler, PagesMoveAndCopy) {
  TPxTIFFHandler h;
  ASSERT_TRUE(Read(h, TwoPages()));
  auto width = [&h](Integer page) { return h.GetInteger(page, h.FindTag(page, 256), 0); };
  // The widths start as 33, 17. The exchange gives 17, 33, and moving page 0 to 1 brings back 33,
  // 17.
  h.ExchangePage(0, 1);
  EXPECT_EQ(width(0), 17);
  h.MovePage(0, 1);
  EXPECT_EQ(width(0), 33);
  EXPECT_EQ(h.InsertPage(1), 1);
  EXPECT_EQ(h.GetTagsCount(1), 0);
  // A position past the end appends. The pages were 33, empty, 17, so the new one gets index 3.
  EXPECT_EQ(h.InsertPage(9), 3);
  // The higher index goes first; deleting page 1 before it would shift the last page down to 2.
  h.DeletePage(3);
  h.DeletePage(1);
  // The source is the handler itself, so the page must be copied correctly while the list it comes
  // from grows. The widths become 17, 33, 17, which is why pages 0 and 2 are compared below.
  EXPECT_EQ(h.InsertPage(0, h, 1), 0);  // a copy of the gray page, first
  EXPECT_EQ(h.GetPagesCount(), 3);
  EXPECT_EQ(width(0), 17);
  const std::vector<uint8_t> out = Written(h);
  bwtest::TempDir dir;
  bwtest::WriteFileBytes(dir.file("h.tif"), out);
  EXPECT_EQ(tifftest::TiffInfoPages(dir.file("h.tif")), 3);
  EXPECT_EQ(tifftest::ImageMagickSamples(dir.file("h.tif"), tifftest::Samples::Rgb8, 0).samples,
            tifftest::ImageMagickSamples(dir.file("h.tif"), tifftest::Samples::Rgb8, 2).samples);
  h.FreeData();
  EXPECT_EQ(h.GetPagesCount(), 0);
}

TEST(TiffHandler, TagsSavedToFilesHoldTheirData) {
  TPxTIFFHandler h;
  ASSERT_TRUE(Read(h, TwoPages()));
  bwtest::TempDir dir;
  h.SaveTagToFile(0, h.FindTag(0, 270), dir.file("description"));
  EXPECT_EQ(bwtest::ReadFileBytes(dir.file("description")),
            (std::vector<uint8_t>{'f', 'i', 'r', 's', 't', ' ', 'p', 'a', 'g', 'e', 0}));
  h.SaveTagToFile(1, h.FindTag(1, 257), dir.file("length"));
  EXPECT_EQ(bwtest::ReadFileBytes(dir.file("length")), (std::vector<uint8_t>{40, 0, 0, 0}));
  // For the strip offsets tag the file receives the strips' data, not the offsets, so its size is
  // the sum of the byte counts in tag 279.
  h.SaveTagToFile(0, h.FindTag(0, 273), dir.file("strips"));
  Integer total = 0;
  for (Integer i = 0; i < h.GetTagLength(0, h.FindTag(0, 279)); ++i) total += Integer(h.GetInteger(0, h.FindTag(0, 279), i));
  EXPECT_EQ(Integer(bwtest::ReadFileBytes(dir.file("strips")).size()), total);
  h.SaveTagToFile(0, -1, dir.file("none"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
}

TEST(TiffHandler, DamagedFilesReadWhatCanBeKept) {
  bwtest::TiffBuilder b;
  auto& p0 = b.Page();
  auto& p1 = b.Page();
  p0.Long(256, 1).Raw(40000, 99, 1, {1, 2, 3, 4});  // a type without a size is left out
  p1.Long(256, 2).Pointer(34665, b.IndexOf(p1)).Raw(270, ttAscii, 0x7FFFFFFF, {0, 0, 0, 0});
  p1.NextIs(b.IndexOf(p0));  // and the chain loops back
  TPxTIFFHandler h;
  ASSERT_TRUE(Read(h, b.Build()));
  // The second page points back to the first, so a count of exactly two shows that the reader
  // stops at a directory it has already read.
  ASSERT_EQ(h.GetPagesCount(), 2);
  EXPECT_EQ(h.FindTag(0, 40000), -1);
  EXPECT_EQ(h.FindTag(1, 34665), -1);  // an EXIF pointer back at its own page
  EXPECT_EQ(h.FindTag(1, 270), -1);    // a value larger than the file ends the directory
  EXPECT_EQ(h.GetInteger(1, h.FindTag(1, 256), 0), 2);
  const std::vector<uint8_t> not_tiff{'G', 'I', 'F', '8', '9', 'a', 0, 0};
  // A failed read also drops the pages held before, leaving the handler empty.
  EXPECT_FALSE(Read(h, not_tiff));
  EXPECT_EQ(h.GetPagesCount(), 0);
  EXPECT_FALSE(h.ReadFile("/nonexistent/file.tif"));
}

TEST(TiffHandler, PagesOfTheOtherByteOrderAreNotMixedIn) {
  bwtest::TiffBuilder big(true);
  big.Page().Long(256, 1);
  const std::vector<uint8_t> mm = big.Build(), ii = TwoPages();
  TPxTIFFHandler h;
  ASSERT_TRUE(Read(h, ii));
  TPxMemStream s(mm.data(), Int64(mm.size()));
  // A TIFF file has a single byte-order mark for all its pages, so a stream of the other order is
  // refused whole and the page count stays at 2.
  EXPECT_FALSE(h.InsertTIFFStream(s, 0));
  EXPECT_EQ(h.GetPagesCount(), 2);
  TPxMemStream again(ii.data(), Int64(ii.size()));
  EXPECT_TRUE(h.InsertTIFFStream(again, 1));
  EXPECT_EQ(h.GetPagesCount(), 4);
}

TEST(TiffHandler, ImagesOfAnyFormatBecomePages) {
  bwtest::TempDir dir;
  jpegtest::MustRun(std::string(bwtest::kConvert) + " -size 24x16 gradient:green-white " + Quote(dir.file("g.png")));
  jpegtest::MustRun(std::string(bwtest::kConvert) + " -size 24x16 gradient:red-black " + Quote(dir.file("r.jpg")));
  TPxTIFFHandler h;
  ASSERT_TRUE(Read(h, TwoPages()));
  EXPECT_TRUE(h.InsertPageAsFile(dir.file("g.png"), 1));
  // The PNG went in at 1 and pushed the gray page to 2; 99 is past the end, so the JPEG becomes
  // page 3.
  EXPECT_TRUE(h.InsertPageAsFile(dir.file("r.jpg"), 99));
  EXPECT_FALSE(h.InsertPageAsFile(dir.file("missing.png"), 0));
  ASSERT_EQ(h.GetPagesCount(), 4);
  EXPECT_EQ(h.GetInteger(1, h.FindTag(1, 256), 0), 24);
  EXPECT_EQ(h.GetInteger(3, h.FindTag(3, 259), 0), 7);  // JPEG sources stay JPEG
  h.WriteFile(dir.file("all.tif"));
  const tifftest::ToolReport info = tifftest::TiffInfo(dir.file("all.tif"));
  EXPECT_EQ(info.exit_code, 0) << info.out;
  EXPECT_EQ(tifftest::TiffInfoPages(dir.file("all.tif")), 4);
}

}  // namespace

namespace {

// -G1 prints the directory a tag sits in, such as IFD2, which proves the right page was changed;
// -a keeps tags that occur more than once.
std::string ExifTool(const std::string& path) { return bwtest::Run("exiftool -a -G1 -s " + Quote(path)).out; }
bool Has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

// No model is set here, and the test that expects the old model to survive relies on that. An
// exposure of 0.004 is 1/250.
void NewExif(TIOParamsVals& p) {
  p.SetEXIF_HasEXIFData(true);
  p.SetEXIF_Make("New maker");
  p.SetEXIF_ExposureTime(0.004);
  p.SetEXIF_GPSVersionID("2.2.0.0");
  p.SetEXIF_GPSLatitudeRef("S");
  p.SetEXIF_GPSLatitudeDegrees(33);
}

TEST(TiffInject, ExifTagsOfOnePageAreReplacedAndThePixelsStay) {
  std::vector<uint8_t> file = TwoPages();
  {
    TPxBitmap c = tifftest::Picture(px24RGB, 20, 12);
    TIOParamsVals p;
    p.SetEXIF_HasEXIFData(true);
    p.SetEXIF_Make("Old maker");
    p.SetEXIF_Model("Kept model");
    p.SetImageIndex(2);
    file = tifftest::Encode(&c, p, &file).bytes;
  }
  bwtest::TempDir dir;
  const std::string path = dir.file("three.tif");
  bwtest::WriteFileBytes(path, file);
  // The pixels are taken before the injection because the same path is source and target, and the
  // original is overwritten.
  const bwtest::PnmImage pixels = tifftest::ImageMagickSamples(path, tifftest::Samples::Rgb8, 2);

  TIOParamsVals p;
  NewExif(p);
  ASSERT_TRUE(InjectTiffExif(nullptr, nullptr, path, path, 2, p));
  const std::string tags = ExifTool(path);
  EXPECT_TRUE(Has(tags, "[IFD2]          Make                            : New maker")) << tags;
  EXPECT_FALSE(Has(tags, "Old maker"));
  // A tag the new EXIF does not carry is left as it was.
  EXPECT_TRUE(Has(tags, "Kept model")) << tags;
  EXPECT_TRUE(Has(tags, "ExposureTime                    : 1/250")) << tags;
  EXPECT_TRUE(Has(tags, "GPSLatitudeRef                  : South")) << tags;
  EXPECT_EQ(tifftest::TiffInfoPages(path), 3);
  EXPECT_EQ(tifftest::ImageMagickSamples(path, tifftest::Samples::Rgb8, 2).samples, pixels.samples);
  const tifftest::ToolReport info = tifftest::TiffInfo(path);
  EXPECT_EQ(info.exit_code, 0) << info.out;
}

TEST(TiffInject, NothingIsWrittenWhenTheTagsCannotGoIn) {
  bwtest::TiffBuilder big(true);
  big.Page().Long(256, 1).Long(257, 1);
  const std::vector<uint8_t> mm = big.Build(), ii = TwoPages();
  bwtest::TempDir dir;
  struct Case {
    const char* name;
    const std::vector<uint8_t>& file;
    Integer page;
  };
  // The two-page file has pages 0 and 1, so 2 is just past the end. The big-endian case names a
  // page that does exist, so its refusal comes from the file and not from the page number.
  for (const Case& c : {Case{"big-endian", mm, 0}, Case{"no such page", ii, 2}, Case{"negative page", ii, -1}}) {
    const std::string path = dir.file(std::string(c.name) + ".tif");
    bwtest::WriteFileBytes(path, c.file);
    TIOParamsVals p;
    NewExif(p);
    EXPECT_FALSE(InjectTiffExif(nullptr, nullptr, path, dir.file("out.tif"), c.page, p)) << c.name;
    // The cases share one output name, so a file left by one of them would make the later ones
    // fail too.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.tif"))) << c.name;
  }
}

TEST(TiffInject, AStreamIsRewrittenFromWhereTheTiffStarts) {
  TMemoryStream s;
  const std::vector<Byte> lead(100, 0xAB);
  s.WriteBuffer(lead.data(), 100);
  TPxBitmap b = tifftest::Picture(px24RGB, 10, 10);
  TIOParamsVals first;
  TAbortFlag abort{false};
  TProgressRec progress;
  progress.Aborting = &abort;
  ASSERT_EQ(EncodeTiff(s, false, &b, first, progress), 1);
  // Encoding leaves the position behind the TIFF. Injection starts at the current position, so it
  // must be put back to the header at 100; the same holds before ReadStream below.
  s.SetPosition(100);
  TIOParamsVals p;
  NewExif(p);
  ASSERT_TRUE(InjectTiffExif(&s, &s, "", "", 0, p));
  // The last byte before the TIFF is unchanged, so the rewrite did not begin early.
  EXPECT_EQ(s.Memory()[99], 0xAB);
  s.SetPosition(100);
  TPxTIFFHandler h;
  ASSERT_TRUE(h.ReadStream(s));
  ASSERT_EQ(h.GetPagesCount(), 1);
  EXPECT_EQ(h.GetString(0, h.FindTag(0, 271)), "New maker");
  EXPECT_EQ(h.GetInteger(0, h.FindTag(0, 256), 0), 10);
}

}  // namespace
