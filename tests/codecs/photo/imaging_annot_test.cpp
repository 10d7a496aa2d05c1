// Imaging annotations: marks of every kind read from the tag's bytes, written back byte for
// byte through a TIFF page, damaged data refused without losing the marks before it, text
// that stays the same over round trips, and marks drawn where their bounds say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "codecs/photo/tiff/tiff.h"
#include "imagebase/metadata/imaging_annot.h"
#include "imagebase/metadata/imaging_annot_text.h"
#include "platform/core/text.h"
#include "tests/support/annotation_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The record keeps a pointer to the flag beside it, so the two must live and die together. A
// copied Progress would still point at the first one's flag.
struct Progress {
  TAbortFlag abort{false};
  TProgressRec rec;
  Progress() { rec.Aborting = &abort; }
};

// Encodes a plain white page, so whatever else the file carries comes from the params. The checks
// are EXPECTs, so after a failed encode the caller still gets the bytes written so far.
Bytes WritePage(TIOParamsVals& params, int width, int height) {
  TPxBitmap page(width, height, px24RGB);
  page.Fill(clWhite);
  TMemoryStream out;
  Progress progress;
  EXPECT_EQ(EncodeTiff(out, false, &page, params, progress.rec), 1);
  EXPECT_FALSE(progress.abort.load());
  return out.Release();
}

// Decodes in preview mode because the tests look at what lands in the params, not at pixels. The
// stream reads straight from the caller's vector, which outlives it here.
void ReadPage(const Bytes& file, TIOParamsVals& params) {
  TPxMemStream in(file.data(), Int64(file.size()));
  Progress progress;
  std::unique_ptr<TPxMask> mask;
  Integer pages = 0;
  DecodeTiff(nullptr, in, pages, &params, progress.rec, mask, {.Preview = true});
  EXPECT_FALSE(progress.abort.load());
}

// The offset of the nth block of that name (its name field).
size_t BlockAt(const Bytes& b, const std::string& name, int nth = 0) {
  for (size_t i = 0; i + name.size() <= b.size(); ++i) {
    // Names sit in a field of eight bytes. A shorter one must be followed by a zero, while a full
    // one such as OiAnoDat has no room for it. The countdown comes last in the condition, so it
    // moves on real matches alone: with nth = 2 the first two matches take it to 1 and 0, and the
    // third is returned.
    if (std::memcmp(&b[i], name.data(), name.size()) == 0 && (name.size() == 8 || b[i + name.size()] == 0) && nth-- == 0)
      return i;
  }
  // The failure is recorded without stopping the test, so the caller goes on with offset 0 and
  // later failures may only follow from this one.
  ADD_FAILURE() << "no block " << name;
  return 0;
}

// Writes the value low byte first, as the annotation data stores its numbers: 1000000, which is
// 0x000F4240, becomes 40 42 0F 00. The four bytes must already exist, since nothing grows the
// buffer.
void Poke32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Two checks from different sides: libtiff's tools see the tag with the right type and length,
// then our own decoder must give back exactly the bytes of the fixture. Either one alone could
// miss an error that the encoder and decoder share.
TEST(ImagingAnnot, EveryKindRoundTripsByteForByteThroughATiffPage) {
  const Bytes fixture = annotfix::Build(annotfix::EveryKind());
  TIOParamsVals params;
  ASSERT_TRUE(params.ImagingAnnot().LoadFromStandardBuffer(fixture.data(), Integer(fixture.size())));
  ASSERT_EQ(params.ImagingAnnot().ObjectsCount(), 11);
  const Bytes file = WritePage(params, 200, 160);

  bwtest::TempDir dir;
  const std::string path = dir.file("annotated.tif");
  bwtest::WriteFileBytes(path, file);
  ASSERT_TRUE(bwtest::ToolsInstalled({"tiffdump", "tiffinfo"}));
  const std::string dump = bwtest::Run("tiffdump " + bwtest::Quote(path)).out;
  // The "<" after the count closes the number, so a longer count that starts with the same digits
  // does not match.
  EXPECT_NE(dump.find("32932 (0x80a4) BYTE (1) " + std::to_string(fixture.size()) + "<"), std::string::npos) << dump;
  const bwtest::CommandResult info = bwtest::Run("tiffinfo " + bwtest::Quote(path), true);
  EXPECT_EQ(info.exit_code, 0) << info.out;

  TIOParamsVals loaded;
  ReadPage(file, loaded);
  // Reading a file is not an edit, so the flag must still be down after decoding.
  EXPECT_FALSE(loaded.ImagingAnnot().UserChanged());
  EXPECT_EQ(loaded.ImagingAnnot().SaveToStandardBuffer(), fixture);
}

// Compares each loaded object with the fixture entry it was built from, index by index. This
// relies on the loader keeping the order of the blocks.
TEST(ImagingAnnot, MarksCarryWhatTheirBlocksSay) {
  const std::vector<annotfix::Mark> marks = annotfix::EveryKind();
  const Bytes fixture = annotfix::Build(marks);
  TPxImagingAnnot annot;
  ASSERT_TRUE(annot.LoadFromStandardBuffer(fixture.data(), Integer(fixture.size())));
  ASSERT_EQ(annot.ObjectsCount(), Integer(marks.size()));
  for (size_t i = 0; i < marks.size(); ++i) {
    SCOPED_TRACE("mark of kind " + std::to_string(marks[i].type));
    const TPxImagingObject& o = *annot.GetObject(Integer(i));
    const annotfix::Mark& m = marks[i];
    EXPECT_EQ(o.attrib.uType, m.type);
    EXPECT_EQ(o.attrib.lrBounds, (TRect{m.left, m.top, m.right, m.bottom}));
    // The fixture's colour bytes run blue, green, red, so red is at index 2.
    EXPECT_EQ(o.attrib.rgbColor1.r, m.colour1[2]);
    EXPECT_EQ(o.attrib.uLineSize, m.line_size);
    EXPECT_EQ(o.attrib.lfFont.lfHeight, m.font_height);
    EXPECT_EQ(o.attrib.lfFont.lfWeight, 700);
    EXPECT_EQ(std::string(o.attrib.lfFont.lfFaceName.data()), m.face);
    // Fatal on a mismatch, because the loop below indexes the object's points by the fixture's
    // count.
    ASSERT_EQ(o.pointsLen(), Integer(m.points.size()));
    for (size_t p = 0; p < m.points.size(); ++p)
      EXPECT_EQ(o.points[p], (TPxAnnotPoint{m.points[p].first, m.points[p].second}));
    // The blocks hold Latin-1 while the object holds UTF-8, so an accented letter grows from one
    // byte to two on loading.
    EXPECT_EQ(o.text, Latin1ToUtf8(m.text));
    EXPECT_EQ(o.fileName, Latin1ToUtf8(m.file_name));
    // The rotation is kept as a raw record of 56 bytes. A mark without one has an empty vector
    // rather than 56 zeros.
    EXPECT_EQ(o.rotation.size(), m.rotation ? 56u : 0u);
    ASSERT_EQ(o.image != nullptr, m.picture_width > 0);
    if (o.image) {
      EXPECT_EQ(o.image->Width(), m.picture_width);
      EXPECT_EQ(o.image->Height(), m.picture_height);
      // Takes the last row by the image's own height, so the read stays inside the picture even
      // when the height check above has failed. The cast expects pixels of three bytes.
      const TRGB* px = reinterpret_cast<const TRGB*>(o.image->GetScanLine(o.image->Height() - 1));
      EXPECT_EQ(px[0], (TRGB{m.picture_colour[0], m.picture_colour[1], m.picture_colour[2]}));
    }
  }
  // A freehand line of five points, a reference naming a file with an accented letter.
  EXPECT_EQ(annot.GetObject(3)->pointsLen(), 5);
  // Latin-1 E9 has become the UTF-8 pair C3 A9. The hex escape ends at the g, which is no hex
  // digit.
  EXPECT_EQ(annot.GetObject(1)->fileName, "scans\\p\xC3\xA9ge-1.tif");
}

TEST(ImagingAnnot, AnEmptyListSavesNothingAndCopiesAreDeep) {
  TPxImagingAnnot annot;
  EXPECT_TRUE(annot.SaveToStandardBuffer().empty());
  // No data at all counts as a sound, empty list, so a null pointer with length 0 must be
  // accepted.
  EXPECT_TRUE(annot.LoadFromStandardBuffer(nullptr, 0));
  const Bytes fixture = annotfix::Build(annotfix::EveryKind());
  // Raised on purpose before loading; otherwise the check below would pass even if loading left
  // the flag alone.
  annot.SetUserChanged(true);
  ASSERT_TRUE(annot.LoadFromStandardBuffer(fixture.data(), Integer(fixture.size())));
  EXPECT_FALSE(annot.UserChanged());

  TPxImagingAnnot copy;
  copy.Assign(annot);
  // Changes the source's picture and a point, then destroys its objects. A copy that shared any of
  // these would save different bytes or read freed memory.
  annot.GetObject(0)->image->Fill(clBlack);
  annot.GetObject(3)->points[0].x = 99;
  annot.Clear();
  EXPECT_EQ(annot.ObjectsCount(), 0);
  EXPECT_EQ(copy.SaveToStandardBuffer(), fixture);
}

// One way to spoil a fresh fixture and what loading must then give. The result and the count are
// separate: a refused buffer can still yield marks, and a buffer with an unreadable picture can
// still be accepted.
struct Damage {
  std::string name;
  std::function<void(Bytes&)> harm;
  bool good;          // the whole buffer is sound
  Integer marks;      // marks that come out of it
};

// Lets gtest name the case in its messages instead of dumping the bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class ImagingAnnotDamage : public testing::TestWithParam<Damage> {};

// A false answer does not empty the list. The marks completed before the damage stay, and the one
// being read when it was met is dropped.
TEST_P(ImagingAnnotDamage, KeepsTheMarksBeforeTheDamage) {
  Bytes b = annotfix::Build(annotfix::EveryKind());
  GetParam().harm(b);
  TPxImagingAnnot annot;
  EXPECT_EQ(annot.LoadFromStandardBuffer(b.data(), Integer(b.size())), GetParam().good);
  EXPECT_EQ(annot.ObjectsCount(), GetParam().marks);
}

// The names become parts of the test names, so they must be unique and hold just letters, digits
// and underscores. The marks count from 0 in fixture order, which is why damage inside mark 3
// leaves three marks. The wrapping count 0x20000001 times 8 bytes per point is 8 in 32 bits, so a
// check done in 32 bits would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImagingAnnotDamage,
    testing::Values(
        Damage{"header_only", [](Bytes& b) { b.resize(8); }, true, 0},
        Damage{"header_cut", [](Bytes& b) { b.resize(6); }, false, 0},
        // The third mark's attribute record ends early: the first two are whole.
        Damage{"attributes_cut", [](Bytes& b) { b.resize(BlockAt(b, "OiAnoDat", 2) - 16 - 60); }, false, 2},
        Damage{"block_longer_than_the_data",
               [](Bytes& b) { Poke32(b, BlockAt(b, "OiFilNam") + 8, 0x7FFFFFF0u); }, false, 1},
        // The straight line's points: a count of a million in a block of two.
        Damage{"point_count_beyond_its_block",
               [](Bytes& b) { Poke32(b, BlockAt(b, "OiAnoDat", 2) + 16, 1000000u); }, false, 2},
        Damage{"point_count_wrapping", [](Bytes& b) { Poke32(b, BlockAt(b, "OiAnoDat", 3) + 16, 0x20000001u); },
               false, 3},
        Damage{"text_length_beyond_its_block",
               [](Bytes& b) { Poke32(b, BlockAt(b, "OiAnText", 1) + 12 + 12, 0xFFFFFFF0u); }, false, 7},
        // A text mark alone whose text block is shorter than the text's own header.
        Damage{"text_block_shorter_than_its_header",
               [](Bytes& b) {
                 b = annotfix::Build({annotfix::EveryKind()[6]});
                 // Twelve bytes lie between the start of a block's name and its data: the name
                 // field of eight and a length of four.
                 const size_t data = BlockAt(b, "OiAnText") + 12;
                 // Reads the low byte of the length alone, which is enough while this text block
                 // stays under 256 bytes.
                 const uint32_t length = uint32_t(b[data - 4]);
                 Poke32(b, data - 4, 8);
                 // Removes the bytes that the shortened length no longer covers, so that the next
                 // block still starts where the reader looks for it. The short text header is then
                 // the one thing wrong.
                 b.erase(b.begin() + long(data + 8), b.begin() + long(data + length));
               },
               false, 0},
        // A picture whose header claims 100,000 rows: the mark stays, without the picture.
        Damage{"picture_larger_than_its_data", [](Bytes& b) { Poke32(b, BlockAt(b, "OiDIB") + 12 + 8, 100000u); }, true,
               11},
        Damage{"unknown_block_passed_over",
               [](Bytes& b) {
                 // A well-formed block under a name the reader does not know: two leading words,
                 // the name padded to eight bytes, a length of 3 and three data bytes.
                 Bytes block = {6, 0, 0, 0, 12, 0, 0, 0, 'O', 'i', 'X', 'y', 'z', 0, 0, 0, 3, 0, 0, 0, 1, 2, 3};
                 // Steps back over the two words that precede the name of the second OiGroup, so
                 // the new block lands between two whole blocks and splits neither.
                 b.insert(b.begin() + long(BlockAt(b, "OiGroup", 1) - 8), block.begin(), block.end());
               },
               true, 11},
        Damage{"padding_to_a_whole_word", [](Bytes& b) { b.insert(b.end(), 3, 0); }, true, 11},
        Damage{"stray_bytes_at_the_end", [](Bytes& b) { b.insert(b.end(), {1, 2, 3}); }, false, 10}),
    [](const auto& info) { return info.param.name; });

TEST(ImagingAnnot, ADamagedPictureIsWrittenBackAsItCame) {
  Bytes b = annotfix::Build(annotfix::EveryKind());
  // Offset 16 of the bitmap info header is its compression field. The 12 before it skips the
  // block's name and length.
  Poke32(b, BlockAt(b, "OiDIB") + 12 + 16, 1);  // run-length coded: not decoded here
  TPxImagingAnnot annot;
  ASSERT_TRUE(annot.LoadFromStandardBuffer(b.data(), Integer(b.size())));
  EXPECT_EQ(annot.GetObject(0)->image, nullptr);
  // With no decoded picture to write, the bytes must come from what was kept at loading, including
  // the altered field.
  EXPECT_EQ(annot.SaveToStandardBuffer(), b);
}

TEST(ImagingAnnotText, LineBreaksAndHeightsStayOverRoundTrips) {
  struct Lines {
    std::string stored, shown;
  };
  // A lone CR is not taken for a line break in either direction. Empty lines and a break at the
  // very end must survive too.
  for (const Lines& c : {Lines{"one\r\ntwo", "one\ntwo"}, Lines{"a\r\n\r\nb\r\n", "a\n\nb\n"}, Lines{"cr\ronly", "cr\ronly"}}) {
    EXPECT_EQ(AnnotTextToLines(c.stored), c.shown);
    EXPECT_EQ(AnnotTextFromLines(c.shown), c.stored);
    // A text that already ends its lines with CR LF keeps them: no CR grows per trip.
    EXPECT_EQ(AnnotTextFromLines(c.stored), c.stored);
    EXPECT_EQ(AnnotTextFromLines(AnnotTextToLines(AnnotTextFromLines(c.shown))), c.stored);
  }

  struct Height {
    Integer stored;
    Cardinal scale;
    Integer expected;
  };
  // At scale 7500, or with no scale, the height stays as it is. The others fit a whole point size
  // times 7.5: 13 at 1000 gives 97.5, cut to 97, and 40 at 15000 gives 2.67 points, cut to 2,
  // hence 15. The sign is carried over.
  for (const Height& h : {Height{-97, 7500, -97}, Height{-97, 0, -97}, Height{-150, 7500, -150}, Height{-20, 1000, -150},
                          Height{13, 1000, 97}, Height{-40, 15000, -15}}) {
    EXPECT_EQ(AnnotHeightFromScale(h.stored, h.scale), h.expected) << h.stored << " at " << h.scale;
  }
  EXPECT_EQ(AnnotHeightToFontSize(-97), 12);
  // The two conversions are not exact inverses: 13 points give -97, and 97 / 7.5 = 12.9 is cut to
  // 12. Code that converts back and forth would shrink the font.
  EXPECT_EQ(AnnotHeightToFontSize(FontSizeToAnnotHeight(13)), 12);
  EXPECT_EQ(FontSizeToAnnotHeight(20), -150);

  // A text at another creation scale is brought to this system's scale once; saved again it
  // keeps that height.
  std::vector<annotfix::Mark> marks = {annotfix::EveryKind()[6]};
  marks[0].font_height = -20;
  marks[0].text_scale = 1000;
  const Bytes fixture = annotfix::Build(marks);
  TPxImagingAnnot annot;
  ASSERT_TRUE(annot.LoadFromStandardBuffer(fixture.data(), Integer(fixture.size())));
  // 20 units at scale 1000 become 20 x 7.5 = 150.
  EXPECT_EQ(annot.GetObject(0)->attrib.lfFont.lfHeight, -150);
  const Bytes once = annot.SaveToStandardBuffer();
  ASSERT_TRUE(annot.LoadFromStandardBuffer(once.data(), Integer(once.size())));
  // Saving must also write the scale that matches the new height. With the old scale of 1000 the
  // second load would enlarge -150 again.
  EXPECT_EQ(annot.SaveToStandardBuffer(), once);
}

// Every pixel a mark changes lies within its bounds (widened by half its pen for outlines),
// and the marks that have something to show change pixels.
TEST(ImagingAnnotDraw, EachKindDrawsWithinItsBounds) {
  const std::vector<annotfix::Mark> marks = annotfix::EveryKind();
  const Bytes fixture = annotfix::Build(marks);
  TPxImagingAnnot all;
  ASSERT_TRUE(all.LoadFromStandardBuffer(fixture.data(), Integer(fixture.size())));
  for (bool antialias : {false, true}) {
    for (size_t i = 0; i < marks.size(); ++i) {
      const annotfix::Mark& m = marks[i];
      SCOPED_TRACE("kind " + std::to_string(m.type) + (antialias ? " antialiased" : ""));
      TPxImagingAnnot one;
      // The list takes ownership of what it is given, so it gets a clone and the full list keeps
      // its own object for the drawing further down.
      one.AddObject(all.GetObject(Integer(i))->Clone());
      TPxBitmap page(200, 160, px24RGB);
      page.Fill(clWhite);
      one.DrawToBitmap(page, antialias);
      // Half the pen, rounded up, and one pixel more for soft edges: a pen of 4 reaches 3 pixels
      // outside the bounds.
      const int reach = int(m.line_size + 1) / 2 + 1;
      int changed = 0;
      for (int y = 0; y < page.Height(); ++y) {
        const TRGB* row = reinterpret_cast<const TRGB*>(page.GetScanLine(y));
        for (int x = 0; x < page.Width(); ++x) {
          if (row[x] == TRGB{255, 255, 255}) continue;
          ++changed;
          // The right and bottom bounds are exclusive, so the comparisons there use < while left
          // and top use >=.
          EXPECT_TRUE(x >= m.left - reach && x < m.right + reach && y >= m.top - reach && y < m.bottom + reach)
              << x << "," << y;
        }
      }
      // The remaining kinds must leave the page entirely white, so this checks both that marks
      // show and that the others do not.
      const bool shows = m.type == 1 || (m.type >= 3 && m.type <= 6) || m.type == 10;
      EXPECT_EQ(changed > 0, shows) << changed;
    }
  }

  TPxBitmap page(200, 160, px24RGB);
  page.Fill(clWhite);
  // Without antialiasing the colours can be compared exactly. TRGB lists blue first, so {255, 0,
  // 0} below is blue.
  all.DrawToBitmap(page, false);
  auto at = [&](int x, int y) { return reinterpret_cast<const TRGB*>(page.GetScanLine(y))[x]; };
  EXPECT_EQ(at(30, 25), (TRGB{200, 20, 10}));   // the picture, stretched over its bounds
  EXPECT_EQ(at(140, 30), (TRGB{255, 0, 0}));    // the straight line's middle, blue
  EXPECT_EQ(at(80, 75), (TRGB{0, 0, 180}));     // the hollow rectangle's left edge
  EXPECT_EQ(at(100, 75), (TRGB{255, 255, 255}));  // and its inside
  // The filled rectangle is a highlight: half its colour over the white page.
  const TRGB half = at(160, 70);
  // 30 over 255 gives 142 and 220 over 255 gives 237. The tolerance of 2 leaves room for the
  // rounding of the blend.
  EXPECT_NEAR(half.b, (255 + 30) / 2, 2);
  EXPECT_NEAR(half.g, (255 + 220) / 2, 2);
  EXPECT_EQ(at(150, 130), (TRGB{180, 255, 255}));  // the note's background
}

TEST(ImagingAnnotDraw, BoundsFarOutsideThePageCostNothing) {
  TPxImagingAnnot annot;
  auto o = std::make_unique<TPxImagingObject>();
  o->attrib.uType = annFilledRectangle;
  // The width is 4,000,000,000, more than a signed 32-bit number holds, so clipping has to come
  // before any such subtraction or any loop over the bounds.
  o->attrib.lrBounds = TRect{-2000000000, -2000000000, 2000000000, 2000000000};
  o->attrib.rgbColor1 = TRGBA{0, 0, 0, 0};
  annot.AddObject(std::move(o));
  auto line = std::make_unique<TPxImagingObject>();
  line->attrib.uType = annStraightLine;
  // A pen this wide turns negative when it is put in a signed 32-bit number, and half of it still
  // reaches far beyond the page.
  line->attrib.uLineSize = 4000000000u;
  line->attrib.lrBounds = TRect{2000000000, 2000000000, 2000000001, 2000000001};
  line->points = {{0, 0}, {2000000000, 1}};
  annot.AddObject(std::move(line));
  // Starts from an 8-bit grey page to show that drawing turns the page into 24-bit colour.
  // Pointers to its rows taken before the call would no longer be valid.
  TPxBitmap page(8, 8, px8g);
  page.Fill(clWhite);
  annot.DrawToBitmap(page, true);
  EXPECT_EQ(page.PixelFormat(), px24RGB);
  // Black here proves that the huge rectangle was clipped to the page and filled, not skipped as
  // out of range.
  EXPECT_EQ(reinterpret_cast<const TRGB*>(page.GetScanLine(4))[4], (TRGB{0, 0, 0}));
}

}  // namespace
