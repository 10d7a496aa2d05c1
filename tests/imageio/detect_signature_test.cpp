/*
 * Feeds small hand-built streams to the signature test of each format and checks both the answer
 * and that the stream position is left as it was. The builder functions make one header from a few
 * chosen fields, so a near miss can differ from a good header in a single value. Cases() collects
 * them in a table that three tests share: as they are, behind leading junk, and cut short. JPEG is
 * tested apart because its function returns a position instead of a Boolean.
 */
#include <gtest/gtest.h>

#include "codecs/more/bmp/metafile_detect.h"
#include "codecs/more/dicom/dicom_detect.h"
#include "codecs/more/ico/ico_detect.h"
#include "codecs/more/jpeg2000/jpeg2000_detect.h"
#include "codecs/more/pcx/dcx_detect.h"
#include "codecs/more/pnm/pxm_detect.h"
#include "codecs/more/tga/tga_detect.h"
#include "codecs/photo/jpeg/jpeg_detect.h"
#include "codecs/photo/png/png_detect.h"
#include "codecs/photo/psd/psd_detect.h"
#include "codecs/photo/tiff/tiff_detect.h"
#include "imageio/io/detect.h"
#include "tests/imageio/detect_test_streams.h"

namespace {

using namespace detecttest;

using TTest = Boolean (*)(TStream&);

struct Case {
  const char* name;
  TTest test;
  Bytes bytes;
  bool expected;
};

// A 6-byte header and one 16-byte entry, 22 bytes in all, padded to 40. Image data may not start
// inside the directory, so offset 21 is rejected and 22 accepted. The data need not be present:
// size 100 at offset 22 runs past the 40 bytes and still passes. With a count of 9 the directory
// would need 6 + 9 * 16 = 150 bytes, more than the stream holds.
Bytes IconDirectory(uint16_t type, uint8_t reserved, uint32_t size, uint32_t offset) {
  return Padded(Concat({LE16(0), LE16(type), LE16(1), {32, 32, 0, reserved}, LE16(1), LE16(32),
                        LE32(size), LE32(offset)}),
                40);
}

// The header is 18 bytes: three leading bytes, nine zeros, width, height, depth and a final zero
// byte.
Bytes Tga(uint8_t cmap, uint8_t type, uint16_t w, uint16_t h, uint8_t depth) {
  return Padded(Concat({{0, cmap, type}, Zeros(9), LE16(w), LE16(h), {depth, 0}}), 40);
}

// Exactly 26 bytes with no padding, so the case cut to 25 lacks only the last byte of the mode.
Bytes Psd(uint16_t version, uint16_t channels, uint16_t depth, uint16_t mode) {
  return Concat({Text("8BPS"), BE16(version), Zeros(6), BE16(channels), BE32(30), BE32(40),
                 BE16(depth), BE16(mode)});
}

Bytes Wmf(bool placeable, uint16_t type, uint16_t header_words, uint16_t parameters) {
  // The ten zero bytes stand where the size, object count and largest record go, fields that the
  // accepted cases leave at zero. The header is 18 bytes, matching the 9 words that a valid
  // header_words states.
  const Bytes header = Concat({LE16(type), LE16(header_words), LE16(0x300), Zeros(10), LE16(parameters)});
  if (!placeable) return Padded(header, 40);
  // The key and 18 zero bytes put the ordinary header at offset 22, so its fields are checked
  // there too: a nonzero parameter count is rejected in this form as well.
  return Padded(Concat({LE32(0x9AC6CDD7), Zeros(18), header}), 60);
}

Bytes Emf(uint32_t type, uint32_t signature) {
  // The signature falls at offset 40. A length of 108 is the least that passes; the same bytes cut
  // to 107 are rejected.
  return Padded(Concat({LE32(type), Zeros(36), LE32(signature)}), 108);
}

// Page offsets follow the 4-byte magic and a zero ends them. Each must lie inside the stream: 5000
// of 6000 passes, 6000 of 6000 does not. Dcx({8, 12}, 12) fills its 12 bytes with the magic and
// two offsets, leaving no room for the closing zero.
Bytes Dcx(std::initializer_list<uint32_t> offsets, size_t size) {
  Bytes b = LE32(0x3ADE68B1);
  for (uint32_t o : offsets) b = Concat({b, LE32(o)});
  return Padded(b, size);
}

Bytes HdPhoto(bool all_tags) {
  TiffBuilder t;
  t.Long(48129, 1).Long(48256, 40).Long(48257, 30).Long(48320, 200);
  // Without tag 48321 the file is rejected, although the other four tags and the changed magic are
  // in place.
  if (all_tags) t.Long(48321, 10);
  Bytes b = t.Build();
  // Bytes 2 and 3 follow the byte-order mark, where the builder has put the TIFF number 42.
  // Replacing them turns the same directory into an HD Photo header.
  b[2] = 0xBC;
  b[3] = 0x01;
  return b;
}

// Accepted cases are used again behind five junk bytes and cut to 0, 1 and 3 bytes, so a new one
// must pass at any start position and need more than 3 bytes.
std::vector<Case> Cases() {
  // The smallest directory that passes as TIFF: width (256) and length (257). Leaving out 257 is
  // enough for rejection.
  const Bytes tiff = TiffBuilder().Short(256, 40).Short(257, 30).Build();
  const Bytes tiff_mm = TiffBuilder(false).Short(256, 40).Short(257, 30).Build();
  Bytes tiff_mm_ba = tiff_mm;
  // Only byte 8, the first after the 8-byte TIFF header, differs from the accepted big-endian
  // stream, so the rejection hangs on that byte alone.
  tiff_mm_ba[8] = 0xBA;
  // For the portable maps, comments may come before the magic or between the numbers, and a
  // missing maximum value is tolerated ("P6 1 1") while a missing height is not ("P3 4"). A number
  // too large for the field is rejected, not wrapped. For RAW, tags 330 and 37398 count only with
  // a thumbnail-sized first page: 160 by 120 passes, 200 by 120 does not.
  return {
      {"png", IsPngStream, Concat({{0x89}, Text("PNG\r\n\x1a\n")}), true},
      {"png short", IsPngStream, Concat({{0x89}, Text("PNG\r\n\x1a")}), false},
      {"png other", IsPngStream, Concat({{0x88}, Text("PNG\r\n\x1a\n")}), false},
      {"psd", IsPhotoshopStream, Psd(1, 3, 8, 3), true},
      {"psd 24 channels 16 bits", IsPhotoshopStream, Psd(1, 24, 16, 9), true},
      {"psd large document", IsPhotoshopStream, Psd(2, 3, 8, 3), false},
      {"psd no channel", IsPhotoshopStream, Psd(1, 0, 8, 3), false},
      {"psd 32-bit", IsPhotoshopStream, Psd(1, 3, 32, 3), false},
      {"psd mode 10", IsPhotoshopStream, Psd(1, 3, 8, 10), false},
      {"psd truncated", IsPhotoshopStream, Head(Psd(1, 3, 8, 3), 25), false},
      {"dicom", IsDicomStream, Concat({Zeros(128), Text("DICM")}), true},
      {"dicom short", IsDicomStream, Concat({Zeros(128), Text("DIC")}), false},
      {"dicom elsewhere", IsDicomStream, Concat({Zeros(127), Text("DICM")}), false},
      {"ico", IsIcoStream, IconDirectory(1, 0, 100, 22), true},
      {"ico as cur", IsCurStream, IconDirectory(1, 0, 100, 22), false},
      {"cur", IsCurStream, IconDirectory(2, 0, 100, 22), true},
      {"ico reserved byte", IsIcoStream, IconDirectory(1, 1, 100, 22), false},
      {"ico empty entry", IsIcoStream, IconDirectory(1, 0, 0, 22), false},
      {"ico data inside directory", IsIcoStream, IconDirectory(1, 0, 100, 21), false},
      {"ico 22 bytes", IsIcoStream, Head(IconDirectory(1, 0, 100, 22), 22), false},
      {"ico count beyond stream", IsIcoStream, Concat({LE16(0), LE16(1), LE16(9), From(IconDirectory(1, 0, 100, 200), 6)}), false},
      {"tga", IsTargaStream, Tga(0, 2, 40, 30, 24), true},
      {"tga rle colour-mapped", IsTargaStream, Tga(1, 9, 40, 30, 8), true},
      {"tga type 4", IsTargaStream, Tga(0, 4, 40, 30, 24), false},
      {"tga depth 15", IsTargaStream, Tga(0, 2, 40, 30, 15), false},
      {"tga colour-map type 2", IsTargaStream, Tga(2, 2, 40, 30, 24), false},
      {"tga no height", IsTargaStream, Tga(0, 2, 40, 0, 24), false},
      {"pxm", IsPxmStream, Text("P6\n40 30\n255\n"), true},
      {"pxm comments", IsPxmStream, Text("# made here\nP5 # gray\n#\n 40\t30 255 "), true},
      {"pbm without maxval", IsPxmStream, Text("P4 8 2\n\xff\x00"), true},
      {"pxm no maxval token", IsPxmStream, Text("P6 1 1"), true},
      {"pam", IsPxmStream, Text("P7\nWIDTH 4\n"), false},
      {"pxm zero width", IsPxmStream, Text("P6 0 30 255\n"), false},
      {"pxm negative", IsPxmStream, Text("P6 -4 30 255\n"), false},
      {"pxm not a number", IsPxmStream, Text("P6 4x 30 255\n"), false},
      {"pxm overflowing number", IsPxmStream, Text("P6 99999999999 30 255\n"), false},
      {"pxm magic glued", IsPxmStream, Text("P6abc 4 30 255\n"), false},
      {"pxm height missing", IsPxmStream, Text("P3 4"), false},
      {"jp2", IsJp2Stream, Concat({BE32(12), BE32(0x6A502020), BE32(0x0D0A870A)}), true},
      {"jp2 other box", IsJp2Stream, Concat({BE32(12), BE32(0x6A502021), BE32(0x0D0A870A)}), false},
      {"j2k", IsJ2kStream, Concat({BE16(0xFF4F), BE16(0xFF51)}), true},
      {"j2k no size marker", IsJ2kStream, Concat({BE16(0xFF4F), BE16(0xFF52)}), false},
      {"avi", IsAviStream, Concat({Text("RIFF"), LE32(1000), Text("AVI LIST")}), true},
      {"wave", IsAviStream, Concat({Text("RIFF"), LE32(1000), Text("WAVEfmt ")}), false},
      {"dcx", IsDcxStream, Dcx({4104, 5000, 0}, 6000), true},
      {"dcx offset at end", IsDcxStream, Dcx({4104, 6000, 0}, 6000), false},
      {"dcx directory cut", IsDcxStream, Dcx({8, 12}, 12), false},
      {"dcx other magic", IsDcxStream, Concat({LE32(0x3ADE68B2), LE32(0)}), false},
      {"wmf", IsWmfStream, Wmf(false, 1, 9, 0), true},
      {"wmf placeable", IsWmfStream, Wmf(true, 1, 9, 0), true},
      {"wmf disk type", IsWmfStream, Wmf(false, 2, 9, 0), false},
      {"wmf parameters", IsWmfStream, Wmf(true, 1, 9, 1), false},
      {"emf", IsEmfStream, Emf(1, 0x464D4520), true},
      {"emf other record", IsEmfStream, Emf(2, 0x464D4520), false},
      {"emf 107 bytes", IsEmfStream, Head(Emf(1, 0x464D4520), 107), false},
      {"tiff", IsTiffStream, tiff, true},
      {"tiff big-endian", IsTiffStream, tiff_mm, true},
      {"tiff big-endian 0xBA", IsTiffStream, tiff_mm_ba, false},
      {"tiff no length", IsTiffStream, TiffBuilder().Short(256, 40).Build(), false},
      {"tiff 8 bytes", IsTiffStream, Concat({Text("II"), LE16(42), LE32(8)}), false},
      {"tiff directory beyond", IsTiffStream, Concat({Text("II"), LE16(42), LE32(400), Zeros(64)}), false},
      {"raw tiff plain", IsRawTiffStream, tiff, false},
      {"raw tiff dng", IsRawTiffStream, TiffBuilder().Short(256, 40).Add(50706, 1, 4, {1, 4, 0, 0}).Build(), true},
      {"raw tiff dng wrong type", IsRawTiffStream, TiffBuilder().Add(50706, 3, 4, Zeros(8)).Build(), false},
      {"raw tiff cfa", IsRawTiffStream, TiffBuilder(false).Short(262, 32803).Build(), true},
      {"raw tiff linear", IsRawTiffStream, TiffBuilder().Short(262, 34892).Build(), true},
      {"raw tiff rgb", IsRawTiffStream, TiffBuilder().Short(262, 2).Build(), false},
      {"raw tiff/ep thumbnail page", IsRawTiffStream, TiffBuilder().Short(256, 160).Short(257, 120).Long(330, 500).Add(37398, 1, 4, {1, 0, 0, 0}).Build(), true},
      {"raw tiff/ep large page", IsRawTiffStream, TiffBuilder().Short(256, 200).Short(257, 120).Long(330, 500).Add(37398, 1, 4, {1, 0, 0, 0}).Build(), false},
      {"hd photo", IsHdPhotoStream, HdPhoto(true), true},
      {"hd photo tag missing", IsHdPhotoStream, HdPhoto(false), false},
  };
}

TEST(SignatureTest, EachTestAcceptsItsFormatAndRejectsNearMisses) {
  for (const Case& c : Cases()) {
    auto s = StreamOf(c.bytes);
    EXPECT_EQ(c.test(*s), c.expected) << c.name;
    // Checked after rejections too, since the next test in a detection chain reads from the same
    // place.
    EXPECT_EQ(s->Position(), 0) << c.name;
  }
}

TEST(SignatureTest, TestsStartAtTheStreamPositionAndPutItBack) {
  for (const Case& c : Cases()) {
    // A rejected case would prove nothing here: it also answers false when the test reads from the
    // wrong place.
    if (!c.expected) continue;
    auto s = StreamOf(Concat({Text("junk!"), c.bytes}));
    // Skips the five junk bytes. Offsets stored in a header, such as that of the TIFF directory,
    // must be counted from here and not from the start of the stream.
    s->SetPosition(5);
    EXPECT_TRUE(c.test(*s)) << c.name;
    EXPECT_EQ(s->Position(), 5) << c.name;
  }
}

TEST(SignatureTest, TruncatedAndEmptyStreamsAnswerFalse) {
  for (const Case& c : Cases()) {
    if (!c.expected) continue;
    // A stream cut right in the header: every test needs at least one more byte than 3.
    for (size_t len : {size_t(0), size_t(1), size_t(3)}) {
      auto s = StreamOf(Head(c.bytes, len));
      // Running out of data is an ordinary "no" and must not raise, unlike the failing stream in
      // the next test.
      EXPECT_FALSE(c.test(*s)) << c.name << " cut at " << len;
      EXPECT_EQ(s->Position(), 0) << c.name;
    }
  }
}

TEST(SignatureTest, FailingStreamRaisesOutOfTheTestButKeepsThePosition) {
  TFailingStream s;
  const Bytes data = Padded(Text("P6 4 4 255\n"), 200);
  s.WriteBuffer(data.data(), Int64(data.size()));
  // A position other than 0 tells a real restore from a plain rewind to the start.
  s.SetPosition(3);
  // A read error must reach the caller; answering false would pass a broken stream off as a
  // different format.
  EXPECT_THROW(IsPngStream(s), EReadError);
  EXPECT_EQ(s.Position(), 3);
}

TEST(JpegSignatureTest, ScanFindsTheStartWithinTheFirst150Positions) {
  // The answer is the position found, or -1 for none. Position 0 is a hit, so the result must not
  // be used as a Boolean.
  struct ScanCase { size_t lead; bool scan; Int64 expected; };
  // The scan tries 150 starting positions, 0 to 149: a signature behind 149 bytes is found, one
  // behind 150 is not. Without the scan only the current position counts.
  const ScanCase cases[] = {
      {0, false, 0}, {0, true, 0}, {3, true, 3}, {149, true, 149},
      {150, true, -1}, {3, false, -1},
  };
  for (const ScanCase& c : cases) {
    const Bytes data = Concat({Text(std::string(c.lead, 'x')), {0xFF, 0xD8, 0xFF, 0xE0}, Zeros(8)});
    auto s = StreamOf(data);
    EXPECT_EQ(IsJpegStream(*s, c.scan), c.expected) << c.lead << " scan " << c.scan;
    EXPECT_EQ(s->Position(), 0);
  }
}

TEST(JpegSignatureTest, ScanAnswersTheAbsolutePosition) {
  // The signature begins at 10 + 2 = 12 and its three bytes end the stream, so the last place
  // where it can fit must be tried as well.
  auto s = StreamOf(Concat({Zeros(10), Text("ab"), {0xFF, 0xD8, 0xFF}}));
  s->SetPosition(10);
  EXPECT_EQ(IsJpegStream(*s, true), 12);
  EXPECT_EQ(IsJpegStream(*s, false), -1);
  EXPECT_EQ(s->Position(), 10);
  // The signature must fit inside the stream.
  auto cut = StreamOf({0xFF, 0xD8});
  EXPECT_EQ(IsJpegStream(*cut, true), -1);
}

}  // namespace
