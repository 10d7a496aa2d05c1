// DICOM: the frame, window, range, photometric and element rules on small files of our own,
// and damaged files failing with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/codecs/more/dicom_builder.h"

namespace bwtest {
namespace {

Bytes Grey8(int w, int h, int frames, const std::string& photometric, const std::vector<int>& samples,
            bool preamble = true) {
  DicomBuilder b("1.2.840.10008.1.2.1", preamble);
  b.Image(w, h, 1, photometric, 8, 8, 0, frames);
  std::vector<uint8_t> px(samples.begin(), samples.end());
  return b.Pixels(px, false).bytes();
}

// A 16-bit grey image; window and rescale texts are left out when empty.
Bytes Grey16(int w, int h, const std::vector<int>& samples, const std::string& center = "",
             const std::string& width = "", const std::string& intercept = "", int pixelRepresentation = 0) {
  DicomBuilder b;
  b.Image(w, h, 1, "MONOCHROME2", 16, 16, pixelRepresentation, 0);
  if (!center.empty()) b.Text(0x0028, 0x1050, "DS", center);
  if (!width.empty()) b.Text(0x0028, 0x1051, "DS", width);
  if (!intercept.empty()) b.Text(0x0028, 0x1052, "DS", intercept);
  return b.Pixels(DicomBuilder::Words(samples), true).bytes();
}

struct LayoutCase {
  std::string name;
  Bytes file;
  Integer imageIndex;
  TPxDICOMRange range;
  TPxPixelFormat format;
  std::vector<int> expected;
};

class DicomLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DicomLayouts, DecodeToTheExpectedSamples) {
  const LayoutCase& c = GetParam();
  DicomRead r;
  r.params.SetImageIndex(c.imageIndex);
  r.params.SetDICOM_Range(c.range);
  ReadDicom(c.file, r);
  ASSERT_FALSE(r.progress.Aborted()) << r.reason.Text();
  EXPECT_EQ(r.bitmap.PixelFormat(), c.format);
  EXPECT_EQ(SamplesOf(r.bitmap), c.expected);
}

std::vector<int> Frames8(int frames) {
  std::vector<int> s;
  for (int f = 0; f < frames; ++f)
    for (int i = 0; i < 4; ++i) s.push_back(f * 50 + i);
  return s;
}

// Twelve-bit samples packed two to three bytes, two frames of 2 x 2.
Bytes Packed12() {
  DicomBuilder b;
  b.Image(2, 2, 1, "MONOCHROME2", 12, 12, 0, 2);
  const auto pack = [](int a, int c) {
    return std::vector<uint8_t>{uint8_t(a), uint8_t(((a >> 8) & 0x0F) | ((c & 0x0F) << 4)), uint8_t(c >> 4)};
  };
  std::vector<uint8_t> px;
  for (auto pair : {std::pair{100, 300}, std::pair{200, 4000}, std::pair{1000, 1100}, std::pair{1200, 1300}}) {
    const auto t = pack(pair.first, pair.second);
    px.insert(px.end(), t.begin(), t.end());
  }
  return b.Pixels(px, false).bytes();
}

Bytes Rgb(int planar) {
  DicomBuilder b;
  b.Image(2, 1, 3, "RGB", 8, 8, 0, 0, planar);
  // Pixels (10, 20, 30) and (40, 50, 60).
  const std::vector<uint8_t> px = planar ? std::vector<uint8_t>{10, 40, 20, 50, 30, 60}
                                         : std::vector<uint8_t>{10, 20, 30, 40, 50, 60};
  return b.Pixels(px, false).bytes();
}

// Palette colour with tables of three entries for 8-bit indexes: indexes past them are black.
Bytes Palette() {
  DicomBuilder b;
  b.Image(4, 1, 1, "PALETTE COLOR", 8, 8, 0, 0);
  b.Element(0x0028, 0x1201, "OW", DicomBuilder::Words({0x0000, 0xFFFF, 0x8080}));
  b.Element(0x0028, 0x1202, "OW", DicomBuilder::Words({0x0000, 0x0000, 0x4040}));
  b.Element(0x0028, 0x1203, "OW", DicomBuilder::Words({0xFFFF, 0x0000, 0x2020}));
  return b.Pixels({0, 1, 2, 200}, false).bytes();
}

// A value starting as a JPEG image does, before the real pixel data, is passed over.
Bytes ThumbnailFirst() {
  DicomBuilder b;
  b.Image(2, 1, 1, "MONOCHROME2", 8, 8, 0, 0);
  b.Element(0x7FE0, 0x0010, "OB", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10});
  return b.Pixels({7, 9}, false).bytes();
}

// An icon image in an undefined-length sequence before the image: its rows, columns and
// pixel data belong to the icon.
Bytes IconFirst() {
  DicomBuilder b;
  b.Text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7");
  b.Open(0x0088, 0x0200, "SQ").Item(0xFFFFFFFF);
  b.US(0x0028, 0x0010, 1).US(0x0028, 0x0011, 3).US(0x0028, 0x0100, 8).Element(0x7FE0, 0x0010, "OB", {1, 2, 3, 0});
  b.Delimiter(0xE00D).Delimiter(0xE0DD);
  b.US(0x0028, 0x0002, 1).Text(0x0028, 0x0004, "CS", "MONOCHROME2");
  b.US(0x0028, 0x0010, 1).US(0x0028, 0x0011, 2).US(0x0028, 0x0100, 8).US(0x0028, 0x0101, 8);
  return b.Pixels({60, 70}, false).bytes();
}

INSTANTIATE_TEST_SUITE_P(
    Files, DicomLayouts,
    ::testing::Values(
        LayoutCase{"NoPreamble", Grey8(2, 2, 0, "MONOCHROME2", {1, 2, 3, 4}, false), 0, pxdrAdjust, px8g, {1, 2, 3, 4}},
        LayoutCase{"Frame3", Grey8(2, 2, 4, "MONOCHROME2", Frames8(4)), 3, pxdrAdjust, px8g, {150, 151, 152, 153}},
        // An index past the last frame reads the last.
        LayoutCase{"Index10Of4", Grey8(2, 2, 4, "MONOCHROME2", Frames8(4)), 10, pxdrAdjust, px8g, {150, 151, 152, 153}},
        LayoutCase{"Monochrome1", Grey8(2, 1, 0, "MONOCHROME1", {0, 200}), 0, pxdrAdjust, px8g, {255, 55}},
        LayoutCase{"Monochrome2", Grey8(2, 1, 0, "MONOCHROME2 ", {0, 200}), 0, pxdrAdjust, px8g, {0, 200}},
        LayoutCase{"StretchedWithoutWindow", Grey16(3, 1, {100, 200, 300}), 0, pxdrAdjust, px16g, {0, 32767, 65535}},
        LayoutCase{"OneValueStays", Grey16(2, 1, {1234, 1234}), 0, pxdrAdjust, px16g, {1234, 1234}},
        // A window centre of 0 is no window: the range is stretched as without one.
        LayoutCase{"CentreZeroIsNoWindow", Grey16(3, 1, {100, 200, 300}, "0", "10"), 0, pxdrAdjust, px16g,
                   {0, 32767, 65535}},
        LayoutCase{"Window", Grey16(4, 1, {0, 149, 250, 1000}, "200", "101"), 0, pxdrAdjust, px16g,
                   {0, 0, 65535, 65535}},
        // Widths of 1 and 0 threshold at the centre instead of dividing by zero.
        LayoutCase{"WidthOne", Grey16(3, 1, {0, 199, 201}, "200", "1"), 0, pxdrAdjust, px16g, {0, 0, 65535}},
        LayoutCase{"WidthZero", Grey16(3, 1, {0, 199, 201}, "200", "0"), 0, pxdrAdjust, px16g, {0, 0, 65535}},
        LayoutCase{"BlackWhiteShiftsNegatives", Grey16(3, 1, {0, 50, 100}, "", "", "-1024"), 0, pxdrSetBlackWhite,
                   px16g, {0, 50, 100}},
        LayoutCase{"BlackWhiteSigned", Grey16(3, 1, {0xFFF6, 0, 10}, "", "", "", 1), 0, pxdrSetBlackWhite, px16g,
                   {0, 10, 20}},
        LayoutCase{"Packed12Frame1", Packed12(), 1, pxdrSetBlackWhite, px16g, {1000, 1100, 1200, 1300}},
        LayoutCase{"RgbPlanar0", Rgb(0), 0, pxdrAdjust, px24RGB, {30, 20, 10, 60, 50, 40}},
        LayoutCase{"RgbPlanar1", Rgb(1), 0, pxdrAdjust, px24RGB, {30, 20, 10, 60, 50, 40}},
        LayoutCase{"PaletteShorterThanItsDepth", Palette(), 0, pxdrAdjust, px24RGB,
                   {255, 0, 0, 0, 0, 255, 0x20, 0x40, 0x80, 0, 0, 0}},
        LayoutCase{"ThumbnailPassedOver", ThumbnailFirst(), 0, pxdrAdjust, px8g, {7, 9}},
        LayoutCase{"IconSequenceIsNotTheImage", IconFirst(), 0, pxdrAdjust, px8g, {60, 70}}),
    [](const auto& info) { return info.param.name; });

TEST(DicomRange, BlackWhiteReportsTheShiftApplied) {
  DicomRead r;
  r.params.SetDICOM_Range(pxdrSetBlackWhite);
  ReadDicom(Grey16(3, 1, {0, 50, 100}, "", "", "-1024"), r);
  ASSERT_FALSE(r.progress.Aborted()) << r.reason.Text();
  EXPECT_EQ(r.params.DICOM_WindowCenterOffset(), 1024);
  DicomRead a;
  ReadDicom(Grey16(3, 1, {0, 50, 100}, "", "", "-1024"), a);
  EXPECT_EQ(a.params.DICOM_WindowCenterOffset(), 0);
}

// The black-and-white mode hands the picture its window (moved by the offset applied to the
// samples), or the samples' own range without one; MONOCHROME1 turns it around. The adjust
// mode leaves none: its samples are the picture already.
TEST(DicomRange, BlackWhiteGivesThePictureItsWindow) {
  const auto grey16 = [](const std::string& photometric, const std::vector<int>& samples, const std::string& center,
                         const std::string& width, const std::string& intercept) {
    DicomBuilder b;
    b.Image(int(samples.size()), 1, 1, photometric, 16, 16, 0, 0);
    if (!center.empty()) b.Text(0x0028, 0x1050, "DS", center).Text(0x0028, 0x1051, "DS", width);
    if (!intercept.empty()) b.Text(0x0028, 0x1052, "DS", intercept);
    return b.Pixels(DicomBuilder::Words(samples), true).bytes();
  };
  struct Case {
    const char* name;
    Bytes file;
    TPxDICOMRange range;
    double black, white;
  };
  const std::vector<Case> cases = {
      {"window moved by the offset", grey16("MONOCHROME2", {0, 50, 100}, "400", "500", "-1024"), pxdrSetBlackWhite,
       1174, 1674},
      {"samples' range", grey16("MONOCHROME2", {100, 300, 200}, "", "", ""), pxdrSetBlackWhite, 100, 300},
      {"MONOCHROME1 turned around", grey16("MONOCHROME1", {0, 100, 300}, "200", "100", ""), pxdrSetBlackWhite,
       65535 - 250, 65535 - 150},
      {"adjust mode", grey16("MONOCHROME2", {0, 50, 100}, "400", "500", ""), pxdrAdjust, 0, 0},
  };
  for (const Case& c : cases) {
    DicomRead r;
    r.params.SetDICOM_Range(c.range);
    ReadDicom(c.file, r);
    ASSERT_FALSE(r.progress.Aborted()) << c.name << ": " << r.reason.Text();
    ASSERT_EQ(r.bitmap.PixelFormat(), px16g) << c.name;
    EXPECT_EQ(r.bitmap.BlackValue(), c.black) << c.name;
    EXPECT_EQ(r.bitmap.WhiteValue(), c.white) << c.name;
  }
}

TEST(DicomElements, RepresentationsSequencesAndTheImageParameters) {
  DicomBuilder b;
  // A private element the dictionary does not know keeps the file's "LO"; a known element
  // keeps the dictionary's representation whatever the file says.
  b.Text(0x0009, 0x1001, "LO", "private");
  b.Text(0x0010, 0x0010, "LO", "Doe^Jane");
  // A sequence of known length with two items: the first item's elements are its children.
  DicomBuilder first, second;
  Bytes item1 = first.Text(0x0008, 0x1150, "UI", "1.2.3").bytes();
  Bytes item2 = second.Text(0x0008, 0x1150, "UI", "9.9.9").bytes();
  // The builders' meta groups are not part of the items.
  const size_t meta = DicomBuilder().bytes().size();
  item1.erase(item1.begin(), item1.begin() + long(meta));
  item2.erase(item2.begin(), item2.begin() + long(meta));
  DicomBuilder seq;
  Bytes body;
  const auto item = [&body](const Bytes& content) {
    const uint32_t n = uint32_t(content.size());
    const uint8_t head[8] = {0xFE, 0xFF, 0x00, 0xE0, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    body.insert(body.end(), head, head + 8);
    body.insert(body.end(), content.begin(), content.end());
  };
  item(item1);
  item(item2);
  b.Element(0x0008, 0x1140, "SQ", body);
  b.Image(3, 2, 1, "MONOCHROME2", 8, 8, 0, 5);
  const Bytes file = b.Pixels(std::vector<uint8_t>(30, 1), false).bytes();

  DicomRead r;
  ReadDicom(file, r, true);
  ASSERT_FALSE(r.progress.Aborted()) << r.reason.Text();
  const TPxDICOMTags& tags = r.params.DICOM_Tags();
  EXPECT_EQ(std::string(tags.GetTag(0x0009, 0x1001)->DataType, 2), "LO");
  EXPECT_EQ(tags.GetTagString(0x0009, 0x1001), "private ");
  EXPECT_EQ(std::string(tags.GetTag(0x0010, 0x0010)->DataType, 2), "PN");
  const TPxDICOMTags* childs = tags.GetTagChilds(0x0008, 0x1140);
  ASSERT_NE(childs, nullptr);
  ASSERT_EQ(childs->Count(), 1);
  EXPECT_EQ(childs->GetTagString(0x0008, 0x1150), "1.2.3");
  EXPECT_EQ(tags.GetTag(0x0008, 0x1140)->DataLen, 0);
  EXPECT_EQ(tags.GetTagString(0x0028, 0x0011), "3");
  EXPECT_EQ(r.params.Width(), 3);
  EXPECT_EQ(r.params.Height(), 2);
  EXPECT_EQ(r.params.ImageCount(), 5);
  EXPECT_EQ(r.params.BitsPerSample(), 8);
  EXPECT_TRUE(r.bitmap.IsEmpty());
  // The count of frames of the stream, position restored.
  TPxMemStream s(file.data(), Int64(file.size()));
  EXPECT_EQ(CountDicomFrames(s), 5);
  EXPECT_EQ(s.Position(), 0);
}

// An implicit file whose element length bytes spell two capitals is still read as implicit.
TEST(DicomElements, ImplicitLengthsThatLookLikeRepresentationsAreLengths) {
  DicomBuilder b("1.2.840.10008.1.2");
  Bytes bytes = b.bytes();
  const auto implicitElement = [&bytes](uint16_t g, uint16_t e, const Bytes& value) {
    const uint32_t n = uint32_t(value.size());
    const uint8_t head[8] = {uint8_t(g), uint8_t(g >> 8), uint8_t(e), uint8_t(e >> 8),
                             uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    bytes.insert(bytes.end(), head, head + 8);
    bytes.insert(bytes.end(), value.begin(), value.end());
  };
  implicitElement(0x0009, 0x1010, Bytes(0x4241, 'x'));  // length bytes "AB"
  implicitElement(0x0028, 0x0010, {1, 0});
  implicitElement(0x0028, 0x0011, {2, 0});
  implicitElement(0x0028, 0x0100, {8, 0});
  implicitElement(0x7FE0, 0x0010, {5, 6});
  DicomRead r;
  ReadDicom(bytes, r);
  ASSERT_FALSE(r.progress.Aborted()) << r.reason.Text();
  EXPECT_EQ(r.params.DICOM_Tags().GetTag(0x0009, 0x1010)->DataLen, 0x4241);
  EXPECT_EQ(SamplesOf(r.bitmap), (std::vector<int>{5, 6}));
}

struct DamageCase {
  std::string name;
  Bytes file;
  std::string reason;  // a part of the reason given
};

class DicomDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DicomDamage, FailsWithTheAbortFlagAndAReason) {
  const DamageCase& c = GetParam();
  DicomRead r;
  ReadDicom(c.file, r);
  EXPECT_TRUE(r.progress.Aborted());
  EXPECT_NE(r.reason.Text().find(c.reason), std::string::npos) << r.reason.Text();
}

Bytes Cut(Bytes b, size_t n) {
  b.resize(b.size() - n);
  return b;
}

Bytes ManyFramesClaimed() {
  DicomBuilder b;
  b.Image(1000, 1000, 1, "MONOCHROME2", 16, 16, 0, 2000000000);
  return b.Pixels({1, 2, 3, 4}, true).bytes();
}

// Rows and columns of 2^30 each as four-byte values: a 16-bit frame of 2^64 bits.
Bytes DimensionsNoFileHolds() {
  DicomBuilder b;
  b.Image(2, 2, 1, "MONOCHROME2", 16, 16, 0, 0);
  b.Element(0x0028, 0x0010, "US", {0, 0, 0, 0x40}).Element(0x0028, 0x0011, "US", {0, 0, 0, 0x40});
  return b.Pixels({1, 2, 3, 4}, true).bytes();
}

Bytes WithSyntax(const std::string& ts, const Bytes& pixelValue, bool open) {
  DicomBuilder b(ts);
  b.Image(2, 2, 1, "MONOCHROME2", 8, 8, 0, 0);
  if (open) b.Open(0x7FE0, 0x0010, "OB").Raw(pixelValue);
  else b.Pixels(pixelValue, false);
  return b.bytes();
}

Bytes Items(std::initializer_list<Bytes> fragments) {
  Bytes out = {0xFE, 0xFF, 0x00, 0xE0, 0, 0, 0, 0};  // an empty offset table
  for (const Bytes& f : fragments) {
    const uint32_t n = uint32_t(f.size());
    const uint8_t head[8] = {0xFE, 0xFF, 0x00, 0xE0, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    out.insert(out.end(), head, head + 8);
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

// A 2 x 2, 8-bit lossless JPEG whose scan holds no coded data, with the point transform given.
Bytes TinyLossless(Byte pointTransform) {
  return Bytes{0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
               0xFF, 0xC3, 0x00, 0x0B, 8, 0, 2, 0, 2, 1, 1, 0x11, 0, 0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 1, 0,
               pointTransform, 0xFF, 0xD9};
}

Bytes RleHeader(uint32_t segments, uint32_t offset) {
  Bytes h(64, 0);
  h[0] = uint8_t(segments);
  h[4] = uint8_t(offset), h[5] = uint8_t(offset >> 8);
  return h;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DicomDamage,
    ::testing::Values(
        DamageCase{"FrameCutShort", Cut(Grey16(64, 64, std::vector<int>(4096, 7)), 100), "ends inside the frame"},
        DamageCase{"FramesClaimedPastTheFile", ManyFramesClaimed(), "file ends inside the frame"},
        DamageCase{"DimensionsPastWhatBitsCount", DimensionsNoFileHolds(), "file ends inside the frame's pixel data"},
        DamageCase{"NoPixelData", DicomBuilder().Text(0x0010, 0x0010, "PN", "x").bytes(), "no pixel data"},
        DamageCase{"JpegLsRefused", WithSyntax("1.2.840.10008.1.2.4.80", Items({Bytes(8, 1)}), true),
                   "cannot be decoded"},
        DamageCase{"VideoRefused", WithSyntax("1.2.840.10008.1.2.4.100", Items({Bytes(8, 1)}), true),
                   "cannot be decoded"},
        DamageCase{"RleSegmentOutsideTheFrame", WithSyntax("1.2.840.10008.1.2.5", Items({RleHeader(1, 5000)}), true),
                   "outside the frame"},
        DamageCase{"RleWithoutItems", WithSyntax("1.2.840.10008.1.2.5", {1, 2, 3, 4}, false), "not held in items"},
        DamageCase{"LosslessCutShort",
                   WithSyntax("1.2.840.10008.1.2.4.70", Items({TinyLossless(0)}), true),
                   "ends before its last row"},
        DamageCase{"LosslessPointTransformTakesEveryBit",
                   WithSyntax("1.2.840.10008.1.2.4.70", Items({TinyLossless(8)}), true),
                   "point transform (8) leaves none"},
        DamageCase{"MissingFrameItem", WithSyntax("1.2.840.10008.1.2.4.50", Items({}), true),
                   "does not start with an item tag"}),
    [](const auto& info) { return info.param.name; });

// Sequences nested far deeper than any file are read without taking the stack.
TEST(DicomDamageNesting, DeepSequencesEndInsteadOfRecursingWithoutBound) {
  // Sequence (0008,1140) of known length holding one item holding the next level.
  Bytes inner = {0x10, 0x00, 0x10, 0x00, 'P', 'N', 2, 0, 'A', ' '};
  for (int level = 0; level < 2000; ++level) {
    const uint32_t il = uint32_t(inner.size()), sl = il + 8;
    Bytes next = {0x08, 0x00, 0x40, 0x11, 'S', 'Q', 0, 0, uint8_t(sl), uint8_t(sl >> 8), uint8_t(sl >> 16),
                  uint8_t(sl >> 24), 0xFE, 0xFF, 0x00, 0xE0, uint8_t(il), uint8_t(il >> 8), uint8_t(il >> 16),
                  uint8_t(il >> 24)};
    next.insert(next.end(), inner.begin(), inner.end());
    inner = std::move(next);
  }
  DicomBuilder b;
  b.Raw(inner);
  b.Image(1, 1, 1, "MONOCHROME2", 8, 8, 0, 0);
  DicomRead r;
  ReadDicom(b.Pixels({9}, false).bytes(), r);
  ASSERT_FALSE(r.progress.Aborted()) << r.reason.Text();
  EXPECT_EQ(SamplesOf(r.bitmap), std::vector<int>{9});
  int depth = 0;
  for (TPxDICOMTags* t = r.params.DICOM_Tags().GetTagChilds(0x0008, 0x1140); t; t = t->GetTagChilds(0x0008, 0x1140))
    ++depth;
  EXPECT_EQ(depth, 32);
}

// Run-length frames whose segments decode fewer samples than the frame has: the rows that
// came out whole are kept, black follows, and the read fails with a reason.
struct ShortRleCase {
  std::string name;
  int samplesPerPixel;
  int rowsClaimed;
  size_t cutFromFrame;  // bytes taken off the end of the frame, inside its last segment
  int wholeRows;        // rows every segment still decodes
};

void PrintTo(const ShortRleCase& c, std::ostream* os) { *os << c.name; }

class DicomShortRle : public ::testing::TestWithParam<ShortRleCase> {};

constexpr int kRleWidth = 5, kRleRows = 4;

// Sample of plane p at pixel i: every row from black to white (so that the grey frame's
// stretch to its range leaves it be), in an order of its own for each row and plane.
int RleSample(int p, int i) { return (i % kRleWidth * 3 + i / kRleWidth + p) % kRleWidth * 255 / (kRleWidth - 1); }

// Each plane of kRleRows rows packed as literal runs of one row each.
Bytes RleFrame(int planes) {
  Bytes header(64, 0), body;
  header[0] = uint8_t(planes);
  for (int p = 0; p < planes; ++p) {
    const uint32_t at = uint32_t(64 + body.size());
    for (int k = 0; k < 4; ++k) header[size_t(4 + 4 * p + k)] = uint8_t(at >> (8 * k));
    for (int y = 0; y < kRleRows; ++y) {
      body.push_back(uint8_t(kRleWidth - 1));
      for (int x = 0; x < kRleWidth; ++x) body.push_back(uint8_t(RleSample(p, y * kRleWidth + x)));
    }
  }
  header.insert(header.end(), body.begin(), body.end());
  return header;
}

TEST_P(DicomShortRle, KeepsTheWholeRowsAndFailsWithAReason) {
  const ShortRleCase& c = GetParam();
  Bytes frame = RleFrame(c.samplesPerPixel);
  frame.resize(frame.size() - c.cutFromFrame);
  if (frame.size() % 2) frame.push_back(0);
  DicomBuilder b("1.2.840.10008.1.2.5");
  b.Image(kRleWidth, c.rowsClaimed, c.samplesPerPixel, c.samplesPerPixel == 3 ? "RGB" : "MONOCHROME2", 8, 8, 0, 0);
  b.Open(0x7FE0, 0x0010, "OB").Item(0).Item(uint32_t(frame.size())).Raw(frame).Delimiter(0xE0DD);
  DicomRead r;
  ReadDicom(b.bytes(), r);
  EXPECT_TRUE(r.progress.Aborted());
  EXPECT_NE(r.reason.Text().find("ends after " + std::to_string(c.wholeRows) + " of the frame's " +
                                 std::to_string(c.rowsClaimed) + " rows"),
            std::string::npos)
      << r.reason.Text();
  ASSERT_EQ(r.bitmap.Width(), kRleWidth);
  ASSERT_EQ(r.bitmap.Height(), c.rowsClaimed);
  const std::vector<int> samples = SamplesOf(r.bitmap);
  const size_t perPixel = size_t(c.samplesPerPixel);
  for (int i = 0; i < c.wholeRows * kRleWidth; ++i)
    for (size_t p = 0; p < perPixel; ++p) {
      // The container holds colour as blue, green, red.
      const int plane = perPixel == 3 ? int(2 - p) : 0;
      EXPECT_EQ(samples[size_t(i) * perPixel + p], RleSample(plane, i)) << "pixel " << i << " plane " << plane;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DicomShortRle,
    ::testing::Values(ShortRleCase{"GreyRowsRaisedAboveItsData", 1, 7, 0, kRleRows},
                      ShortRleCase{"GreySegmentCutInHalf", 1, kRleRows, 2 * (kRleWidth + 1) + 3, 1},
                      ShortRleCase{"ColourBlueSegmentCut", 3, kRleRows, kRleWidth + 1, 3}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace bwtest
