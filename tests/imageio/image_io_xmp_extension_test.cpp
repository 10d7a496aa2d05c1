// A phone's JPEG with extended XMP (a main packet naming an extension carried in chunks)
// saved through the I/O object: TIFF and PSD hold one packet, which gets every XMP tag of
// both parts and loses the note; a JPEG keeps the extension's segments as they were, and a
// JPEG made from the TIFF or PSD splits the packet again. An extension that is not there
// whole, or is not the one the note names, stays out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/photo/xmp/md5.h"
#include "imageio/io/image_io.h"
#include "tests/imageio/image_io_test_picture.h"
#include "tests/support/camera_exif.h"
#include "tests/support/extended_xmp.h"
#include "tests/support/jpeg_segments.h"
#include "tests/support/test_support.h"

namespace {

using Tags = std::map<std::string, std::vector<std::string>>;
using Bytes = std::vector<uint8_t>;

// The extension holds a depth picture too large for one segment, as phones write it.
const std::string kExtension =
    "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Camera 1.0'>\n"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'\n"
    " xmlns:GDepth='http://ns.google.com/photos/1.0/depthmap/'>\n"
    " <rdf:Description rdf:about='' xmlns:GImage='http://ns.google.com/photos/1.0/image/'\n"
    "  GImage:Mime='image/jpeg' GImage:Data='" + std::string(150000, 'A') + "'/>\n"
    " <rdf:Description rdf:about=''>\n"
    "  <GDepth:Format>RangeInverse</GDepth:Format>\n"
    "  <GDepth:Near>0.5</GDepth:Near>\n"
    "  <GDepth:Far>4.25</GDepth:Far>\n"
    " </rdf:Description>\n"
    "</rdf:RDF>\n"
    "</x:xmpmeta>\n";

std::string MainPacket(const std::string& guid) {
  return "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Camera 1.0'>\n"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
         " <rdf:Description rdf:about='' xmlns:xmpNote='http://ns.adobe.com/xmp/note/'\n"
         "  xmlns:GCamera='http://ns.google.com/photos/1.0/camera/'\n"
         "  xmpNote:HasExtendedXMP='" + guid + "' GCamera:MicroVideo='1'>\n"
         "  <dc:title xmlns:dc='http://purl.org/dc/elements/1.1/'><rdf:Alt>"
         "<rdf:li xml:lang='x-default'>Harbour at dusk</rdf:li></rdf:Alt></dc:title>\n"
         " </rdf:Description>\n"
         "</rdf:RDF>\n"
         "</x:xmpmeta>\n" + std::string(1000, ' ') + "\n<?xpacket end='w'?>";
}

bool IsExtensionSegment(const TPxMarkerList& markers, Integer i) {
  static const std::string id("http://ns.adobe.com/xmp/extension/\0", 35);
  return markers.GetMarkerType(i) == JPEG_APP1 && markers.GetMarkerLength(i) >= id.size() &&
         std::string(reinterpret_cast<const char*>(markers.GetMarkerData(i)), id.size()) == id;
}

std::vector<std::string> ExtensionSegments(const std::string& path) {
  bwtest::JpegParts parts;
  bwtest::SplitJpeg(bwtest::ReadFileBytes(path), parts);
  EXPECT_TRUE(parts.ok) << path;
  std::vector<std::string> found;
  for (Integer i = 0; i < parts.markers.Count(); ++i)
    if (IsExtensionSegment(parts.markers, i))
      found.emplace_back(reinterpret_cast<const char*>(parts.markers.GetMarkerData(i)), parts.markers.GetMarkerLength(i));
  return found;
}

Tags WithoutNote(Tags tags) {
  tags.erase("[XMP-xmpNote] HasExtendedXMP");
  return tags;
}

struct ExtensionCase {
  const char* name;
  bool foreign_guid;                  // the segments name another extension than the note
  std::vector<size_t> chunk_order;    // of the three chunks
  bool merged;
};

void PrintTo(const ExtensionCase& c, std::ostream* out) { *out << c.name; }

class ImageIOXmpExtension : public testing::TestWithParam<ExtensionCase> {
 protected:
  // A JPEG of ours with the main packet and the extension's chunks after the JFIF segment.
  std::string MakeSource() {
    TPxImageIO io;
    iotest::FillPicture(*io.PxBitmap(), 24, 16);
    const std::string plain = dir.file("plain.jpg"), source = dir.file("source.jpg");
    io.SaveToFile(plain);
    EXPECT_FALSE(io.Aborting()) << io.LastFailureReason();
    bwtest::JpegParts parts;
    bwtest::SplitJpeg(bwtest::ReadFileBytes(plain), parts);
    EXPECT_TRUE(parts.ok);
    const std::string guid = Md5Hex(kExtension.data(), kExtension.size());
    const std::string other = Md5Hex("another", 7);
    main_packet = MainPacket(GetParam().foreign_guid ? other : guid);
    const Bytes main = bwtest::XmpMainSegment(main_packet);
    parts.markers.AddMarker(JPEG_APP1, main.data(), Word(main.size()));
    // Segments of 65,000 bytes of chunk, as writers cut them.
    bwtest::AddXmpExtension(parts.markers, kExtension, guid, {65000, 130000}, GetParam().chunk_order);
    bwtest::WriteFileBytes(source, bwtest::JoinJpeg(parts.markers, parts.rest));
    return source;
  }

  std::string Saved(const std::string& from, const std::string& name) {
    const std::string to = dir.file(name);
    TPxImageIO io;
    io.LoadFromFile(from);
    EXPECT_FALSE(io.Aborting()) << io.LastFailureReason();
    io.SaveToFile(to);
    EXPECT_FALSE(io.Aborting()) << io.LastFailureReason();
    return to;
  }

  bwtest::TempDir dir;
  std::string main_packet;
};

TEST_P(ImageIOXmpExtension, OnePacketFormatsGetTheWholeExtensionAndAJpegKeepsOrSplitsIt) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", "xmllint"}));
  const ExtensionCase& c = GetParam();
  const std::string source = MakeSource();
  const Tags source_tags = bwtest::ExifToolTags(source, "-n -XMP:all");
  ASSERT_EQ(source_tags.count("[XMP-xmpNote] HasExtendedXMP"), 1u);
  ASSERT_EQ(source_tags.count("[XMP-dc] Title"), 1u);
  if (c.merged) {
    ASSERT_EQ(source_tags.count("[XMP-GDepth] Near"), 1u);
    ASSERT_EQ(source_tags.count("[XMP-GImage] ImageData"), 1u);
  }
  const Tags expected = WithoutNote(source_tags);

  for (const char* format : {"tif", "psd"}) {
    SCOPED_TRACE(format);
    const std::string out = Saved(source, std::string("out.") + format);
    if (c.merged) {
      EXPECT_EQ(bwtest::ExifToolTags(out, "-n -XMP:all"), expected);
      EXPECT_EQ(bwtest::ExifToolWarnings(out), bwtest::ExifToolWarnings(source));
      EXPECT_EQ(bwtest::Run("exiftool -b -XMP " + bwtest::Quote(out) + " | xmllint --noout -", true).out, "");
    } else {
      EXPECT_EQ(bwtest::Run("exiftool -b -XMP " + bwtest::Quote(out)).out, main_packet);
    }
    // And back to a JPEG, where a packet too large for one segment is split again.
    const std::string back = Saved(out, std::string("back-") + format + ".jpg");
    EXPECT_EQ(WithoutNote(bwtest::ExifToolTags(back, "-n -XMP:all")), WithoutNote(bwtest::ExifToolTags(out, "-n -XMP:all")));
    EXPECT_EQ(bwtest::NewWarnings(bwtest::ExifToolWarnings(source), bwtest::ExifToolWarnings(back)),
              std::vector<std::string>{});
  }

  const std::string jpeg = Saved(source, "out.jpg");
  EXPECT_EQ(ExtensionSegments(jpeg), ExtensionSegments(source));
  EXPECT_EQ(bwtest::ExifToolTags(jpeg, "-n -XMP:all"), source_tags);
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, ImageIOXmpExtension,
    testing::Values(ExtensionCase{"whole", false, {}, true}, ExtensionCase{"chunks out of order", false, {2, 0, 1}, true},
                    ExtensionCase{"a chunk missing", false, {0, 2}, false},
                    ExtensionCase{"another extension than the note names", true, {}, false}),
    [](const testing::TestParamInfo<ExtensionCase>& i) { return bwtest::TestNamePart(i.param.name); });

}  // namespace
