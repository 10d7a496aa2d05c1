// The XMP APP1 payload: recognising it, and keeping the packet byte for byte between
// files exiftool writes and files we write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/photo/xmp/xmp_block.h"
#include "imagebase/params/params.h"
#include "tests/support/jpeg_segments.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;

// The length of 29 is given because the literal holds 28 characters and then the zero byte that
// ends the identifier; a string built without it would stop short of that zero.
const std::string kId("http://ns.adobe.com/xap/1.0/\0", 29);

TEST(XmpBlock, RecognisesOnlyAnIdentifierFollowedByAPacket) {
  const std::string packet(100, 'p');
  struct Case {
    const char* name;
    std::string payload;
    bool xmp;
  };
  // The last payload is 30 bytes long, more than the identifier, so it is refused for the 'x'
  // standing where the zero byte belongs and not for its length.
  const std::vector<Case> cases = {
      {"identifier and packet", kId + packet, true},
      {"identifier alone", kId, false},
      {"exif", std::string("Exif\0\0", 6) + packet, false},
      {"extended xmp", std::string("http://ns.adobe.com/xmp/extension/\0", 35) + packet, false},
      {"no zero byte", std::string("http://ns.adobe.com/xap/1.0/") + "xx", false},
  };
  for (const auto& c : cases) {
    std::vector<Byte> exact(c.payload.begin(), c.payload.end());  // no slack after the payload
    const Byte* start = IsXmpBlock(exact.data(), Integer(exact.size()));
    EXPECT_EQ(start != nullptr, c.xmp) << c.name;
    // Each case starts from params that already hold a text, which shows that a refused payload
    // leaves the earlier packet in place.
    TIOParamsVals params;
    params.SetXMP_Info("kept");
    EXPECT_EQ(DecodeXmpBlock(exact.data(), Integer(exact.size()), params), c.xmp) << c.name;
    EXPECT_EQ(params.XMP_Info(), c.xmp ? packet : "kept") << c.name;
  }
}

TEST(XmpBlock, EncodeThenDecodeGivesTheSameText) {
  TIOParamsVals params;
  // The length of 32 carries the zero byte in the middle into the string. With the spaces the
  // packet is 70032 bytes, more than one JPEG segment can hold, so encoding must neither cut it
  // nor stop at the zero.
  const std::string packet = std::string("<?xpacket begin='\xEF\xBB\xBF'?>\0binary\r\n", 32) + std::string(70000, ' ');
  params.SetXMP_Info(packet);
  const std::vector<Byte> block = EncodeXmpBlock(params);
  ASSERT_EQ(block.size(), packet.size() + 29);
  EXPECT_EQ(std::string(block.begin(), block.begin() + 29), kId);
  TIOParamsVals back;
  ASSERT_TRUE(DecodeXmpBlock(block.data(), Integer(block.size()), back));
  EXPECT_EQ(back.XMP_Info(), packet);
  // An empty packet encodes to the bare identifier, which is the payload that decoding refuses as
  // "identifier alone".
  params.SetXMP_Info("");
  EXPECT_EQ(EncodeXmpBlock(params).size(), 29u);
}

TEST(XmpBlock, PacketIsPreservedByteForByteThroughExiftoolFiles) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
  bwtest::TempDir dir;
  const std::string base = dir.file("base.jpg"), theirs = dir.file("theirs.jpg"), ours = dir.file("ours.jpg");
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 8x8 xc:white " + Quote(base)).exit_code, 0);
  ASSERT_EQ(bwtest::Run("exiftool -q -XMP-dc:Title='Harbour' -XMP-dc:Subject=boats -XMP-dc:Subject=sea "
                        "-XMP-dc:Description='Caf\xC3\xA9' -o " + Quote(theirs) + " " + Quote(base)).exit_code, 0);
  const std::string packet = bwtest::Run("exiftool -b -XMP " + Quote(theirs)).out;
  ASSERT_GT(packet.size(), 200u);

  bwtest::JpegParts parts;
  bwtest::SplitJpeg(bwtest::ReadFileBytes(theirs), parts);
  ASSERT_TRUE(parts.ok);
  TIOParamsVals params;
  // Minus one means not found yet. An APP1 segment that is not XMP makes the decoder return false,
  // so the search goes on to the next and ends at the first packet.
  Integer found = -1;
  for (Integer i = 0; i < parts.markers.Count() && found < 0; ++i)
    if (parts.markers.GetMarkerType(i) == JPEG_APP1 &&
        DecodeXmpBlock(parts.markers.GetMarkerData(i), parts.markers.GetMarkerLength(i), params))
      found = i;
  ASSERT_GE(found, 0);
  EXPECT_EQ(params.XMP_Info(), packet);

  // Written back by us, in a file without the original segment.
  parts.markers.DeleteMarker(found);
  // By now their segment is deleted; with it still there the file would hold two packets, and
  // exiftool's answer would not prove that ours was written.
  const std::vector<Byte> block = EncodeXmpBlock(params);
  parts.markers.AddMarker(JPEG_APP1, block.data(), Word(block.size()));
  bwtest::WriteFileBytes(ours, bwtest::JoinJpeg(parts.markers, parts.rest));
  EXPECT_EQ(bwtest::Run("exiftool -b -XMP " + Quote(ours)).out, packet);
  // The subject is a list, and -sep joins its items with a bar, so this also checks that both are
  // there and in order.
  EXPECT_EQ(bwtest::Run("exiftool -s3 -sep '|' -XMP-dc:Subject " + Quote(ours)).out, "boats|sea\n");
}

}  // namespace
