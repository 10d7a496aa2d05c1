/*
 * Feeds small hand-built byte sequences to DetectStreamFileType and checks which type it answers,
 * without decoding a picture. The table tests go through Detect, which puts the bytes in a fresh
 * memory stream and also checks that the position is restored; the tests that need another start
 * position or a failing stream call the detector directly. The format registry is state shared
 * between tests: InitFileFormats resets it, and the plug-in test calls it again at its end so that
 * its format does not stay registered.
 */
#include <gtest/gtest.h>

#include "imageio/io/detect.h"
#include "imagebase/registry/file_types.h"
#include "imagebase/registry/registry.h"
#include "tests/imageio/detect_test_streams.h"

namespace {

using namespace detecttest;

// The position check covers unknown results too, so detection has to rewind even after every test
// has refused the data.
Integer Detect(const Bytes& bytes) {
  auto s = StreamOf(bytes);
  const Integer type = DetectStreamFileType(*s);
  EXPECT_EQ(s->Position(), 0);
  return type;
}

TEST(DetectStreamTest, StreamHeaderTagsDecideWithoutLookingFurther) {
  struct Case { const char* name; Bytes bytes; Integer expected; };
  const Bytes png = Concat({{0x89}, Text("PNG\r\n\x1a\n"), Zeros(40)});
  // A four-letter tag, its NUL and seven zeros fill 12 bytes, so the PNG signature begins at byte
  // 12 and the tag still decides. Other rows sit on length limits: a GIF passes at 14 bytes but
  // not at 13, a PCX file at 129 but not at 128.
  const Case cases[] = {
      {"JFIF header over PNG data", Concat({Text("JFIF"), {0}, Zeros(7), png}), ftJPEG},
      {"PCX2 header", Concat({Text("PCX2"), {0}, Zeros(7), png}), ftPCX},
      {"PCX header", Concat({Text("PCX"), {0}, Zeros(1)}), ftPCX},
      {"TIFF header", Concat({Text("TIFF"), {0}, Zeros(7), png}), ftTIFF},
      {"JFIF without its NUL", Concat({Text("JFIFX"), Zeros(7), png}), ftUnknown},
      {"JFIF header needs 13 bytes", Concat({Text("JFIF"), {0}, Zeros(7)}), ftUnknown},
      {"GIF", Padded(Text("GIF89a"), 14), ftGIF},
      {"GIF of 13 bytes", Padded(Text("GIF89a"), 13), ftUnknown},
      {"BM of 15 bytes", Padded(Text("BM"), 15), ftBMP},
      {"PCX file header", Padded({0x0A, 5, 1, 8}, 129), ftPCX},
      {"PCX version 6", Padded({0x0A, 6, 1, 8}, 129), ftUnknown},
      {"PCX of 128 bytes", Padded({0x0A, 5, 1, 8}, 128), ftUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(Detect(c.bytes), c.expected) << c.name;
}

TEST(DetectStreamTest, FourteenByteBitmapFallsToLaterTests) {
  // "BM" then a Targa-like header would be a Targa if the BMP test did not skip it.
  Bytes bm = Padded(Text("BM"), 14);
  EXPECT_EQ(Detect(bm), ftUnknown);
  // The extra zero makes 15 bytes, the shortest length at which these tests expect "BM" to count
  // as a bitmap.
  bm.push_back(0);
  EXPECT_EQ(Detect(bm), ftBMP);
}

TEST(DetectStreamTest, CodecTestsRunInOrder) {
  struct Case { const char* name; Bytes bytes; Integer expected; };
  Bytes hd = TiffBuilder().Long(48129, 1).Long(48256, 40).Long(48257, 30).Long(48320, 200).Long(48321, 10).Build();
  // Byte 2 is the low half of the little-endian 42, so the header turns from II 2A 00 into II BC
  // 00 and no longer reads as a plain TIFF.
  hd[2] = 0xBC;
  // Sizes stated in the headers match the padding. The icon's 6-byte header and 16-byte entry put
  // its data at offset 22, and 100 bytes of data make 122. The Targa has 18 header bytes and 4 x 4
  // pixels of 3 bytes, 66 in all.
  const Case cases[] = {
      {"hd photo", hd, ftHDPhoto},
      {"tiff", TiffBuilder().Short(256, 40).Short(257, 30).Build(), ftTIFF},
      {"png", Concat({{0x89}, Text("PNG\r\n\x1a\n"), {0}}), ftPNG},
      {"png of 8 bytes", Concat({{0x89}, Text("PNG\r\n\x1a\n")}), ftUnknown},
      {"dicom", Concat({Zeros(128), Text("DICM"), Zeros(10)}), ftDICOM},
      {"ico", Padded(Concat({LE16(0), LE16(1), LE16(1), {16, 16, 0, 0}, LE16(1), LE16(32), LE32(100), LE32(22)}), 122), ftICO},
      {"cur", Padded(Concat({LE16(0), LE16(2), LE16(1), {16, 16, 0, 0}, LE16(1), LE16(1), LE32(100), LE32(22)}), 122), ftCUR},
      {"tga", Padded(Concat({{0, 0, 2}, Zeros(9), LE16(4), LE16(4), {24, 0}}), 66), ftTGA},
      {"pxm", Text("P5 4 4 255\n0123456789abcdef"), ftPXM},
      {"jp2", Concat({BE32(12), BE32(0x6A502020), BE32(0x0D0A870A), Zeros(20)}), ftJP2},
      {"j2k", Concat({BE16(0xFF4F), BE16(0xFF51), Zeros(40)}), ftJ2K},
      {"avi", Concat({Text("RIFF"), LE32(1000), Text("AVI LIST"), Zeros(20)}), ftAVI},
      {"dcx", Padded(Concat({LE32(0x3ADE68B1), LE32(100), LE32(0)}), 300), ftDCX},
      {"wmf", Padded(Concat({LE16(1), LE16(9), LE16(0x300), Zeros(10), LE16(0)}), 60), ftWMF},
      {"emf", Padded(Concat({LE32(1), Zeros(36), LE32(0x464D4520)}), 120), ftEMF},
      {"psd", Padded(Concat({Text("8BPS"), BE16(1), Zeros(6), BE16(3), BE32(4), BE32(4), BE16(8), BE16(3)}), 60), ftPSD},
      {"jpeg", Concat({{0xFF, 0xD8, 0xFF, 0xE0}, Zeros(20)}), ftJPEG},
      {"jpeg a few bytes in", Concat({Text("\r\n\r\n"), {0xFF, 0xD8, 0xFF, 0xDB}, Zeros(20)}), ftJPEG},
      {"text", Text("just some words, no picture at all\n"), ftUnknown},
      {"empty", {}, ftUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(Detect(c.bytes), c.expected) << c.name;
}

TEST(DetectStreamTest, DetectsFromTheStreamPosition) {
  const Bytes tiff = TiffBuilder().Short(256, 40).Short(257, 30).Build();
  const Bytes prefix = Text("container header");
  auto s = StreamOf(Concat({prefix, tiff}));
  // The TIFF's own offsets count from its first byte, here stream position 16, so detection must
  // resolve them against the start position and not against zero.
  s->SetPosition(Int64(prefix.size()));
  EXPECT_EQ(DetectStreamFileType(*s), ftTIFF);
  EXPECT_EQ(s->Position(), Int64(prefix.size()));
  // From the start the same bytes are no TIFF.
  s->SetPosition(0);
  EXPECT_EQ(DetectStreamFileType(*s), ftUnknown);
}

TEST(DetectStreamTest, TiffStructuredRawIsRawNeverTiff) {
  InitFileFormats();
  // The DNG begins with an ordinary TIFF header, so this fails if the TIFF answer is given before
  // the RAW decoders are asked.
  EXPECT_EQ(Detect(SmallDng()), ftCameraRAW);
}

Boolean ClaimsXyz(TStream& s, Integer) {
  char magic[4] = {};
  // The length is checked first, so a short read is a plain refusal. The explicit length 4 is
  // needed because magic has no terminating NUL.
  return s.Read(magic, 4) == 4 && std::string(magic, 4) == "XYZ!";
}

TEST(DetectStreamTest, PluginTestsAnswerAfterTheBuiltInTests) {
  InitFileFormats();
  auto info = std::make_unique<TPxFileFormatInfo>();
  info->FileType = ftFirstPlugin;
  info->Extensions = "XYZ";
  info->TryFunction = ClaimsXyz;
  RegisterFileFormat(std::move(info));
  EXPECT_EQ(Detect(Padded(Text("XYZ!"), 40)), ftFirstPlugin);
  // A built-in match wins even when the plug-in would claim the data too.
  EXPECT_EQ(Detect(Concat({Text("XYZ!"), {0xFF, 0xD8, 0xFF}, Zeros(20)})), ftJPEG);
  // Resetting drops the registered format, as the next line shows: the same 40 bytes are unknown
  // again.
  InitFileFormats();
  EXPECT_EQ(Detect(Padded(Text("XYZ!"), 40)), ftUnknown);
}

TEST(DetectStreamTest, FailingStreamAnswersZeroAndNeverRaises) {
  TFailingStream s;
  // These 64 bytes would be a GIF in a working stream (14 are enough), so the unknown answer comes
  // from the raised read and not from the data.
  const Bytes data = Padded(Text("GIF89a"), 64);
  s.WriteBuffer(data.data(), Int64(data.size()));
  s.SetPosition(0);
  EXPECT_EQ(DetectStreamFileType(s), ftUnknown);
  EXPECT_EQ(s.Position(), 0);
}

}  // namespace
