// Extended XMP carried into a format of one packet: its chunks put together from a JPEG's
// segments only when whole, and merged into the main packet so that exiftool reads every
// tag of both parts from the one packet.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "codecs/photo/xmp/md5.h"
#include "codecs/photo/xmp/xmp_block.h"
#include "codecs/photo/xmp/xmp_extension.h"
#include "codecs/photo/xmp/xmp_extension_merge.h"
#include "codecs/photo/xmp/xmp_extension_note.h"
#include "codecs/photo/xmp/xmp_extension_split.h"
#include "codecs/photo/xmp/xmp_xml_scan.h"
#include "imagebase/params/params.h"
#include "tests/support/camera_exif.h"
#include "tests/support/extended_xmp.h"
#include "tests/support/jpeg_segments.h"
#include "tests/support/test_support.h"

namespace {

using Tags = std::map<std::string, std::vector<std::string>>;

const std::string kRdf = "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'";
const std::string kNote = "xmlns:xmpNote='http://ns.adobe.com/xmp/note/'";
// The merge cases pair this one GUID with several different extensions, which cannot all have it
// as their digest: merging takes the extension as given, and the digest is checked when the chunks
// are put together.
const std::string kGuid = "0123456789ABCDEF0123456789ABCDEF";
const std::string kBegin = "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n";
const std::string kEnd = "<?xpacket end='w'?>";

// Puts the packet header and trailer round the XML. Padding goes between the closing tag and the
// trailer, so it adds to the packet's size without adding a tag.
std::string Wrapped(const std::string& xmpmeta, const std::string& padding = "") {
  return kBegin + xmpmeta + "\n" + padding + kEnd;
}

// The search goes on one character after each match, so overlapping matches count as well: "aa" is
// found twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Md5, DigestsOfTheReferenceSuite) {
  // The digests are expected in upper-case hex. The last two inputs are 62 and 80 bytes, so both
  // need a second 64-byte block: 62 bytes leave no room for the padding byte and the 8-byte
  // length, and 80 bytes fill one block and start another.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(Md5Hex(text.data(), text.size()), digest) << text;
}

TEST(XmlScan, RefusesTextThatIsNotWellFormed) {
  // Some refusals go beyond tags that do not match: a DOCTYPE is legal XML but is turned down, and
  // so is a prefix that no open element declares, as q in the third case from the end. The prefix
  // xml needs no declaration, and a comment may follow the root element.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"<?xpacket begin=''?><a x='1'><b/><!-- c --><![CDATA[<d>]]></a><?xpacket end='w'?>", true},
      {"<a><b></a></b>", false},
      {"<a><b></a>", false},
      {"<a x='1></a>", false},
      {"<a x='1'y='2'/>", false},
      {"<a x=1/>", false},
      {"<a/><b/>", false},
      {"text<a/>", false},
      {"<a><!-- open </a>", false},
      {"<!DOCTYPE a><a/>", false},
      {"<a x='<'/>", false},
      {"", false},
      {"<p:a xmlns:p='u'><q:b/></p:a>", false},
      {"<p:a xmlns:p='u'><b p:c='1'/></p:a><!-- after -->", true},
      {"<a xml:lang='en'/>", true},
  };
  for (const auto& [text, good] : cases) EXPECT_EQ(ScanXml(text).has_value(), good) << text;
}

// A hostile packet costs time and memory in proportion to its size: names are resolved as
// the text is read, not by a walk up the ancestors for each, and 262,144 elements and
// attributes are as many as a packet may hold.
TEST(XmlScan, HostilePacketsCostNoMoreThanTheirSize) {
  // The 60000 nested elements each declare y again, while x comes from the root alone. That makes
  // about 180,000 elements, attributes and declarations together, below the limit, so only the
  // depth is under test here.
  std::string deep = "<x:a xmlns:x='u'>";
  for (int i = 0; i < 60000; ++i) deep += "<x:b y:c='1' xmlns:y='v'>";
  for (int i = 0; i < 60000; ++i) deep += "</x:b>";
  deep += "</x:a>";
  const auto start = std::chrono::steady_clock::now();
  const std::optional<TXmlElements> elements = ScanXml(deep);
  ASSERT_TRUE(elements.has_value());
  // Elements are stored in the order of their opening tags, with the root at 0 and the innermost
  // at 60000. DeclaredBy is the index of the declaring element: x leads back to the root, and y to
  // the innermost element itself, although y:c stands before xmlns:y in the tag.
  EXPECT_EQ(elements->back().Namespace.Uri, "u");
  EXPECT_EQ(elements->back().Namespace.DeclaredBy, 0);
  EXPECT_EQ(elements->back().Attributes[0].Namespace.DeclaredBy, 60000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  std::string wide = "<a>";
  // With the root this makes 262,145 elements, one more than the limit. Taking the last four
  // characters off removes one "<b/>" and leaves exactly 262,144, which must still be accepted.
  for (int i = 0; i < (1 << 18); ++i) wide += "<b/>";
  EXPECT_FALSE(ScanXml(wide + "</a>").has_value());
  EXPECT_TRUE(ScanXml(wide.substr(0, wide.size() - 4) + "</a>").has_value());
}

// The shapes XMP writers give a main packet and its extension. Each merged packet is read by
// exiftool as a file of its own, against the readings of the two parts.
struct MergeCase {
  const char* name;
  // The main packet carries a note with kGuid, and the extension holds the properties that are to
  // be moved in beside the main packet's own.
  std::string main, extension;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure;
// without it the parameter would be shown as raw bytes.
void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }

// Builds the parameters in a function, so the strings shared by several cases stay local to it.
std::vector<MergeCase> MergeCases() {
  const std::string dc = "xmlns:dc='http://purl.org/dc/elements/1.1/'";
  const std::string gimage = "xmlns:GImage='http://ns.google.com/photos/1.0/image/'";
  const std::string gdepth = "xmlns:GDepth='http://ns.google.com/photos/1.0/depthmap/'";
  const std::string pdf = "xmlns:pdf='http://ns.adobe.com/pdf/1.3/'";
  // Each shape puts a different strain on the merge. The third has the GUID with white space
  // around it, a second note, and an extension with a packet header and trailer of its own. In the
  // fourth, p is Dublin Core in the main packet and pdf in the extension, and the extension calls
  // the RDF namespace R, so copying text without its declarations would change what the properties
  // mean.
  return {
      {"note and properties as elements",
       Wrapped("<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n<rdf:RDF " + kRdf + ">\n <rdf:Description rdf:about=''\n  " +
               kNote + ">\n  <xmpNote:HasExtendedXMP>" + kGuid +
               "</xmpNote:HasExtendedXMP>\n </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>"),
       "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n<rdf:RDF " + kRdf + ">\n <rdf:Description rdf:about=''\n  " + pdf +
           ">\n  <pdf:Author>PhilToo</pdf:Author>\n  <pdf:Producer>Just us</pdf:Producer>\n"
           " </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n"},
      {"note and properties as attributes, padding kept",
       Wrapped("<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Camera 1.0'><rdf:RDF " + kRdf +
                   "><rdf:Description rdf:about='' " + kNote + " " + gimage +
                   " GImage:Mime='image/jpeg' xmpNote:HasExtendedXMP='" + kGuid +
                   "'/><rdf:Description rdf:about='' " + dc +
                   "><dc:subject><rdf:Bag><rdf:li>quay</rdf:li><rdf:li>nets</rdf:li></rdf:Bag></dc:subject>"
                   "</rdf:Description></rdf:RDF></x:xmpmeta>",
               std::string(2000, ' ') + "\n"),
       "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF " + kRdf + "><rdf:Description rdf:about='' " + gimage +
           " GImage:Data='" + std::string(3000, 'Q') + "'/><rdf:Description rdf:about='' " + gdepth +
           " GDepth:Format='RangeInverse' GDepth:Near='0.5'><GDepth:Far>4.25</GDepth:Far></rdf:Description>"
           "</rdf:RDF></x:xmpmeta>"},
      {"namespaces declared on x:xmpmeta and rdf:RDF, several descriptions, comments, the note twice",
       Wrapped("<x:xmpmeta xmlns:x='adobe:ns:meta/' " + kNote + " " + dc + ">\n <rdf:RDF " + kRdf +
               ">\n  <!-- a remark -->\n  <rdf:Description rdf:about=''>\n   <dc:format>image/jpeg</dc:format>\n"
               "   <xmpNote:HasExtendedXMP>\n    " + kGuid +
               "\n   </xmpNote:HasExtendedXMP>\n  </rdf:Description>\n  <rdf:Description rdf:about='' "
               "xmpNote:HasExtendedXMP='" + kGuid + "'/>\n </rdf:RDF>\n</x:xmpmeta>"),
       "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n<x:xmpmeta xmlns:x='adobe:ns:meta/' " + gdepth +
           ">\n <rdf:RDF " + kRdf + " " + pdf +
           ">\n  <rdf:Description rdf:about=''>\n   <GDepth:Near>0.5</GDepth:Near>\n  </rdf:Description>\n"
           "  <rdf:Description rdf:about=''><pdf:Keywords>dusk</pdf:Keywords></rdf:Description>\n"
           "  <rdf:Description rdf:about='' " + dc +
           "><dc:creator><rdf:Seq><rdf:li>A. Painter</rdf:li></rdf:Seq></dc:creator></rdf:Description>\n"
           " </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='r'?>"},
      {"prefixes bound otherwise in each part",
       Wrapped("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF " + kRdf +
               " xmlns:p='http://purl.org/dc/elements/1.1/'><rdf:Description rdf:about='' " + kNote +
               "><p:format>image/jpeg</p:format><xmpNote:HasExtendedXMP>" + kGuid +
               "</xmpNote:HasExtendedXMP></rdf:Description></rdf:RDF></x:xmpmeta>"),
       "<x:xmpmeta xmlns:x='adobe:ns:meta/' xmlns:R='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
       "<R:RDF xmlns:p='http://ns.adobe.com/pdf/1.3/'><R:Description R:about=''><p:Author>PhilToo</p:Author>"
       "</R:Description></R:RDF></x:xmpmeta>"},
  };
}

// Adds nothing to the GoogleTest base; it only gives the parameterised test its own suite name and
// parameter type.
class XmpExtensionMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(XmpExtensionMerge, ExiftoolReadsEveryTagOfBothPartsFromTheOnePacket) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", "xmllint"}));
  const MergeCase& c = GetParam();
  // The comparison is exact, so in the case where the note's text is spread over lines the white
  // space around the GUID has to be trimmed.
  EXPECT_EQ(ExtendedXmpGuid(c.main), kGuid);
  const std::optional<std::string> merged = MergeExtendedXmp(c.main, c.extension);
  ASSERT_TRUE(merged.has_value());
  // One header and one trailer make two. A higher count would mean that the extension's own
  // wrapper had been copied into the middle of the packet.
  EXPECT_EQ(Occurrences(*merged, "<?xpacket"), 2u) << *merged;
  EXPECT_EQ(merged->substr(0, kBegin.size()), kBegin);
  EXPECT_EQ(merged->substr(merged->size() - kEnd.size()), kEnd);
  // The note has to go, since the merged packet no longer has an extension for it to name.
  EXPECT_EQ(ExtendedXmpGuid(*merged), "");

  bwtest::TempDir dir;
  bwtest::WriteFileText(dir.file("lint.xml"), *merged);
  // With --noout xmllint prints nothing for well-formed input, so any output is a complaint.
  EXPECT_EQ(bwtest::Run("xmllint --noout " + bwtest::Quote(dir.file("lint.xml")), true).out, "") << *merged;
  // Writes the text to a file of its own and returns exiftool's reading of it. The file stays in
  // the directory, and the check for warnings at the end relies on merged.xmp having been written
  // this way.
  const auto read = [&](const std::string& name, const std::string& text) {
    bwtest::WriteFileText(dir.file(name), text);
    return bwtest::ExifToolTags(dir.file(name), "-n -XMP:all");
  };
  Tags expected = read("main.xmp", c.main);
  // The note is the one tag of the main packet that must not survive. Requiring that exactly one
  // entry was erased also proves that exiftool saw the note in the input.
  ASSERT_EQ(expected.erase("[XMP-xmpNote] HasExtendedXMP"), 1u);
  const Tags extension = read("extension.xmp", c.extension);
  ASSERT_GE(extension.size(), 1u);
  // Values of a tag found in both parts are appended after the main packet's, and a tag found only
  // in the extension gets a new entry. The merged packet must give this same union, with nothing
  // lost and nothing added.
  for (const auto& [tag, values] : extension) expected[tag].insert(expected[tag].end(), values.begin(), values.end());
  EXPECT_EQ(read("merged.xmp", *merged), expected) << *merged;
  EXPECT_EQ(bwtest::ExifToolWarnings(dir.file("merged.xmp")), std::vector<std::string>{}) << *merged;
}

// GoogleTest allows no spaces or commas in a test's name, so the readable case names go through
// TestNamePart first.
INSTANTIATE_TEST_SUITE_P(Shapes, XmpExtensionMerge, testing::ValuesIn(MergeCases()),
                         [](const testing::TestParamInfo<MergeCase>& i) { return bwtest::TestNamePart(i.param.name); });

TEST(XmpExtensionMergeRefused, PartsThatCannotBeMergedWholeLeaveThePacketToTheCaller) {
  const std::string main = Wrapped("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF " + kRdf +
                                   "><rdf:Description rdf:about='' " + kNote + " xmpNote:HasExtendedXMP='" + kGuid +
                                   "'/></rdf:RDF></x:xmpmeta>");
  const std::string good = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF " + kRdf +
                           "><rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                           "dc:format='image/png'/></rdf:RDF></x:xmpmeta>";
  // The undamaged pair has to merge, or the refusals below could come from a mistake in the shared
  // text rather than from the damage in each case.
  ASSERT_TRUE(MergeExtendedXmp(main, good).has_value());
  // The first cut takes "meta>" off the extension's closing tag. The cut of 40 bytes from the main
  // packet removes the 19-byte trailer, the line break, the 12-byte closing tag of x:xmpmeta and 8
  // bytes of the one before, leaving "</" at the end.
  const std::vector<std::pair<const char*, std::pair<std::string, std::string>>> cases = {
      {"extension cut short", {main, good.substr(0, good.size() - 5)}},
      {"extension without rdf:RDF", {main, "<x:xmpmeta xmlns:x='adobe:ns:meta/'><a/></x:xmpmeta>"}},
      {"extension with an undeclared prefix",
       {main, "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF " + kRdf +
                  "><rdf:Description rdf:about='' dc:format='image/png'/></rdf:RDF></x:xmpmeta>"}},
      {"main packet not well-formed", {main.substr(0, main.size() - 40), good}},
      {"main packet with an empty rdf:RDF", {Wrapped("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF " + kRdf + "/></x:xmpmeta>"), good}},
  };
  // A refusal is an empty optional and never a packet merged in part, so the caller can go on with
  // the main packet it already has.
  for (const auto& [name, parts] : cases) EXPECT_FALSE(MergeExtendedXmp(parts.first, parts.second).has_value()) << name;
}

// The extension's chunks in a JPEG's segments: put together only when every byte is there
// once and its digest is the GUID the main packet names.
TEST(XmpExtensionChunks, AnExtensionIsTakenOnlyWhole) {
  // The text is 36 + 300 + 12 = 348 bytes. Cuts at 100 and 250 therefore give chunks of 100, 150
  // and 98 bytes, and offsets 36 to 335 all hold 'e', which the cases with changed bytes depend
  // on.
  const std::string extension = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>" + std::string(300, 'e') + "</x:xmpmeta>";
  const std::string guid = Md5Hex(extension.data(), extension.size());
  const std::string other = Md5Hex("other", 5);
  const uint32_t full = uint32_t(extension.size());
  // Appends one ready-made segment as it is, for the cases that AddXmpExtension cannot express by
  // cuts and order alone.
  const auto add = [](TPxMarkerList& list, const std::vector<uint8_t>& segment) {
    list.AddMarker(JPEG_APP1, segment.data(), Word(segment.size()));
  };
  struct Case {
    const char* name;
    // Fills an empty marker list. The functions refer to the test's local strings, so they may be
    // called only while the test is running, as the loop below does.
    std::function<void(TPxMarkerList&)> segments;
    bool whole;
  };
  const std::vector<Case> cases = {
      {"three chunks in order", [&](TPxMarkerList& l) { bwtest::AddXmpExtension(l, extension, guid, {100, 250}); }, true},
      {"chunks out of order, lower-case GUID, among other segments",
       [&](TPxMarkerList& l) {
         // The main packet is an APP1 segment too, so the assembler has to tell it from an
         // extension chunk and pass over it.
         add(l, bwtest::XmpMainSegment("<x/>"));
         std::string lower = guid;
         // The cast is needed because tolower is undefined for negative values, which a plain char
         // can have.
         for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
         bwtest::AddXmpExtension(l, extension, lower, {100, 250}, {2, 0, 1});
       },
       true},
      {"a chunk met twice",
       [&](TPxMarkerList& l) {
         bwtest::AddXmpExtension(l, extension, guid, {100, 250});
         // This is the second chunk again, at offset 100 with the same 150 bytes. A repeat that
         // agrees is harmless and must not be counted twice towards the full length.
         add(l, bwtest::XmpExtensionSegment(guid, full, 100, extension.substr(100, 150)));
       },
       true},
      {"another extension beside it",
       [&](TPxMarkerList& l) {
         // Chunks under another GUID are left out altogether, so their different full length does
         // not count as a disagreement.
         bwtest::AddXmpExtension(l, "<x/>", other, {});
         bwtest::AddXmpExtension(l, extension, guid, {100});
       },
       true},
      {"a chunk missing", [&](TPxMarkerList& l) { bwtest::AddXmpExtension(l, extension, guid, {100, 250}, {0, 2}); }, false},
      {"the last chunk missing", [&](TPxMarkerList& l) { bwtest::AddXmpExtension(l, extension, guid, {100, 250}, {0, 1}); }, false},
      {"only a foreign GUID", [&](TPxMarkerList& l) { bwtest::AddXmpExtension(l, extension, other, {100}); }, false},
      {"chunks disagreeing on the length",
       [&](TPxMarkerList& l) {
         // The two chunks together hold all 348 bytes, but the second states a full length of 349.
         // The disagreement alone is enough to refuse them.
         add(l, bwtest::XmpExtensionSegment(guid, full, 0, extension.substr(0, 100)));
         add(l, bwtest::XmpExtensionSegment(guid, full + 1, 100, extension.substr(100)));
       },
       false},
      {"a chunk past the length",
       [&](TPxMarkerList& l) {
         bwtest::AddXmpExtension(l, extension, guid, {100});
         // Three bytes at offset 346 end at 349, one past the stated length of 348. The extension
         // is refused although its proper chunks are all there.
         add(l, bwtest::XmpExtensionSegment(guid, full, full - 2, "xyz"));
       },
       false},
      {"a chunk met twice with other bytes",
       [&](TPxMarkerList& l) {
         bwtest::AddXmpExtension(l, extension, guid, {100});
         // Offsets 50 to 69 were already filled with 'e' by the first chunk, so these bytes
         // contradict it and there is no telling which are right.
         add(l, bwtest::XmpExtensionSegment(guid, full, 50, std::string(20, 'z')));
       },
       false},
      {"bytes that are not the GUID's",
       [&](TPxMarkerList& l) {
         std::string changed = extension;
         // Every offset is covered and the lengths agree, so only the digest can show that this
         // one byte has changed.
         changed[200] = 'f';
         bwtest::AddXmpExtension(l, changed, guid, {100});
       },
       false},
      {"a segment too short for its header",
       [&](TPxMarkerList& l) {
         // The chunk is empty, so the segment is nothing but its header, and taking three bytes
         // off the end cuts into the header itself.
         const std::vector<uint8_t> segment = bwtest::XmpExtensionSegment(guid, full, 0, "");
         add(l, std::vector<uint8_t>(segment.begin(), segment.end() - 3));
       },
       false},
  };
  for (const Case& c : cases) {
    TPxMarkerList markers;
    c.segments(markers);
    const std::optional<std::string> assembled = AssembleExtendedXmp(markers, guid);
    EXPECT_EQ(assembled.has_value(), c.whole) << c.name;
    if (assembled) {
      EXPECT_EQ(*assembled, extension) << c.name;
    }
  }
}

// The packet for a format of one packet: merged when the JPEG's segments hold the whole
// extension the note names, else the main packet as it is.
TEST(XmpExtensionChunks, OnePacketIsMergedOnlyFromAWholeExtension) {
  const std::string extension = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF " + kRdf +
                                "><rdf:Description rdf:about='' xmlns:pdf='http://ns.adobe.com/pdf/1.3/' "
                                "pdf:Producer='Just us'/></rdf:RDF></x:xmpmeta>";
  const std::string guid = Md5Hex(extension.data(), extension.size());
  const std::string main = Wrapped("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF " + kRdf +
                                   "><rdf:Description rdf:about='' " + kNote + " xmpNote:HasExtendedXMP='" + guid +
                                   "'/></rdf:RDF></x:xmpmeta>");
  TIOParamsVals params;
  params.SetXMP_Info(main);
  // The note names an extension, but there are no segments yet, so the main packet comes back
  // unchanged with its note still in it.
  EXPECT_EQ(XmpPacketWithExtension(params), main);
  // The cut at 60 makes two chunks, and the order {1} adds only the second. The call further down
  // adds the first, which completes the extension out of order.
  bwtest::AddXmpExtension(params.JPEG_MarkerList(), extension, guid, {60}, {1});
  EXPECT_EQ(XmpPacketWithExtension(params), main);
  bwtest::AddXmpExtension(params.JPEG_MarkerList(), extension, guid, {60}, {0});
  const std::string merged = XmpPacketWithExtension(params);
  EXPECT_NE(merged.find("pdf:Producer='Just us'"), std::string::npos) << merged;
  EXPECT_EQ(merged.find("HasExtendedXMP"), std::string::npos) << merged;
  // Merging returns a new string; the packet stored in params keeps its note, so it still matches
  // the segments beside it.
  EXPECT_EQ(params.XMP_Info(), main);
}

// A packet too large for one JPEG segment is split again: the largest properties go to the
// extension, and exiftool reads every tag of the packet from the JPEG made of the segments.
struct SplitCase {
  const char* name;
  std::string packet;
  // Text of small properties that must still be found in the main part after the split, since
  // moving the large ones is enough.
  std::vector<std::string> kept_in_main;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

std::vector<SplitCase> SplitCases() {
  const std::string dc = "xmlns:dc='http://purl.org/dc/elements/1.1/'";
  const std::string gimage = "xmlns:GImage='http://ns.google.com/photos/1.0/image/'";
  // Fifty entries of more than 1500 bytes make a single property of over 75,000 bytes. It cannot
  // fit in a segment with the main packet and has to move to the extension as a whole.
  std::string history;
  for (int i = 0; i < 50; ++i)
    history += "\n   <rdf:li stEvt:action='saved' stEvt:instanceID='xmp.iid:" + std::to_string(i) + std::string(1500, 'h') +
               "'/>";
  // Here no property is large by itself, but thirty of 3000 characters come to 90,000, so several
  // have to move before the rest fits.
  std::string descriptions;
  for (int i = 0; i < 30; ++i)
    descriptions += " <rdf:Description rdf:about=''><ex:Part" + std::to_string(i) + ">" + std::string(3000, 'k') +
                    "</ex:Part" + std::to_string(i) + "></rdf:Description>\n";
  // The shapes also vary where namespaces are declared. In the second and third the declarations
  // stand on outer elements, so a property moved to the extension must take its namespaces along
  // to stay readable there. The third also has an earlier note, which must give way to the new
  // one.
  return {
      {"one large attribute among small ones",
       Wrapped("<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Camera 1.0'><rdf:RDF " + kRdf +
                   "><rdf:Description rdf:about='' " + gimage + " " + dc +
                   " GImage:Mime='image/jpeg' GImage:Data='" + std::string(150000, 'A') +
                   "'><dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Harbour</rdf:li></rdf:Alt></dc:title>"
                   "</rdf:Description></rdf:RDF></x:xmpmeta>",
               std::string(2000, ' ') + "\n"),
       {"GImage:Mime", "dc:title"}},
      {"a long history, namespaces declared on x:xmpmeta",
       Wrapped("<x:xmpmeta xmlns:x='adobe:ns:meta/' xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/' "
               "xmlns:stEvt='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#'>\n<rdf:RDF " + kRdf +
               ">\n <rdf:Description rdf:about='' " + dc + ">\n  <dc:format>image/jpeg</dc:format>\n"
               "  <xmpMM:History>\n   <rdf:Seq>" + history + "\n   </rdf:Seq>\n  </xmpMM:History>\n"
               " </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>"),
       {"dc:format"}},
      {"many descriptions, the rdf prefix another, an earlier note",
       Wrapped("<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n<R:RDF xmlns:R='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
               "xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:ex='http://example.com/ns/parts/'>\n <R:Description R:about='' " + kNote +
               " xmpNote:HasExtendedXMP='" + kGuid + "'/>\n <R:Description R:about=''><pdf:Producer>Us</pdf:Producer>"
               "</R:Description>\n" + std::regex_replace(descriptions, std::regex("rdf:"), "R:") +
               "</R:RDF>\n</x:xmpmeta>"),
       {"pdf:Producer"}},
  };
}

class XmpExtensionSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(XmpExtensionSplit, ExiftoolReadsEveryTagFromTheJpegItsSegmentsMake) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", "xmllint", bwtest::kConvert}));
  const SplitCase& c = GetParam();
  // A segment holds at most 65533 bytes after its length field, and the identifier takes 29 of
  // them, which leaves 65504 for the packet. A smaller packet would not need splitting.
  ASSERT_GT(c.packet.size(), 65504u);
  bwtest::TempDir dir;
  const std::string base = dir.file("base.jpg"), packet = dir.file("packet.xmp"), split = dir.file("split.jpg");
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 8x8 xc:white " + bwtest::Quote(base)).exit_code, 0);
  bwtest::WriteFileText(packet, c.packet);
  Tags expected = bwtest::ExifToolTags(packet, "-n -XMP:all");
  // Only one of the shapes has an earlier note, so the number erased is not checked here.
  expected.erase("[XMP-xmpNote] HasExtendedXMP");
  ASSERT_GE(expected.size(), 2u);

  bwtest::JpegParts parts;
  bwtest::SplitJpeg(bwtest::ReadFileBytes(base), parts);
  ASSERT_TRUE(parts.ok);
  bwtest::AddXmpExtension(parts.markers, "<x:xmpmeta/>", Md5Hex("<x:xmpmeta/>", 12), {});  // an earlier one goes
  ASSERT_TRUE(PutExtendedXmp(parts.markers, c.packet, 65533));
  // The decoder's result is ignored because extension chunks and other segments are expected to be
  // refused. They leave the params as they were, so the main packet is what remains after the
  // loop.
  TIOParamsVals read;
  for (Integer i = 0; i < parts.markers.Count(); ++i) {
    EXPECT_LE(parts.markers.GetMarkerLength(i), 65533);
    DecodeXmpBlock(parts.markers.GetMarkerData(i), parts.markers.GetMarkerLength(i), read);
  }
  const std::string main = read.XMP_Info();
  const std::string guid = ExtendedXmpGuid(main);
  ASSERT_EQ(guid.size(), 32u) << main;
  // Assembly succeeds only if the chunks are complete and their digest is the GUID in the new
  // note, so this checks the segments and the note together.
  const std::optional<std::string> extension = AssembleExtendedXmp(parts.markers, guid);
  ASSERT_TRUE(extension.has_value());
  EXPECT_LE(main.size(), 65504u);
  EXPECT_EQ(Occurrences(main, "<?xpacket"), 2u);
  for (const std::string& kept : c.kept_in_main) EXPECT_NE(main.find(kept), std::string::npos) << kept;
  // Each part has to be well-formed by itself, with every prefix it uses declared in it.
  for (const auto& [name, text] : {std::pair{"main.xml", main}, std::pair{"extension.xml", *extension}}) {
    bwtest::WriteFileText(dir.file(name), text);
    EXPECT_EQ(bwtest::Run("xmllint --noout " + bwtest::Quote(dir.file(name)), true).out, "") << text;
  }

  bwtest::WriteFileBytes(split, bwtest::JoinJpeg(parts.markers, parts.rest));
  Tags got = bwtest::ExifToolTags(split, "-n -XMP:all");
  // The new note is checked and then erased, since it was also taken out of the expected tags.
  // What remains must equal the reading of the packet before it was split.
  EXPECT_EQ(got["[XMP-xmpNote] HasExtendedXMP"], std::vector<std::string>{guid});
  got.erase("[XMP-xmpNote] HasExtendedXMP");
  EXPECT_EQ(got, expected);
  // Compared with the base image rather than with an empty list, so a warning that the plain JPEG
  // already gives does not count against the split.
  EXPECT_EQ(bwtest::ExifToolWarnings(split), bwtest::ExifToolWarnings(base));
}

INSTANTIATE_TEST_SUITE_P(Shapes, XmpExtensionSplit, testing::ValuesIn(SplitCases()),
                         [](const testing::TestParamInfo<SplitCase>& i) { return bwtest::TestNamePart(i.param.name); });

// A packet whose main part cannot be made small enough is left out as before, the segments
// there were left alone; one over only by its padding and earlier notes fits without them.
TEST(XmpExtensionSplitEdges, TheMainPartFitsOrNothingChanges) {
  const std::string rdf_open = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF " + kRdf + ">";
  const std::string dc_png = "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' dc:format='image/png'/>";
  const std::string note = "<rdf:Description rdf:about='' " + kNote + " xmpNote:HasExtendedXMP='" + kGuid + "'/>";
  struct Case {
    const char* name;
    std::string packet;
    bool put;
  };
  // A comment is not a property and cannot move to the extension, so 70000 bytes of it keep the
  // main part too large. In the second case the rdf:Description is never closed. The third has
  // 65501 bytes of padding and little else, so it fits once that is dropped, with no extension
  // needed.
  const std::vector<Case> cases = {
      {"a comment larger than a segment",
       Wrapped(rdf_open + "<!--" + std::string(70000, 'c') + "-->" + dc_png + "</rdf:RDF></x:xmpmeta>"), false},
      {"not well-formed",
       Wrapped(rdf_open + "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' dc:format='" +
               std::string(70000, 'p') + "'></rdf:RDF></x:xmpmeta>"),
       false},
      {"over only by its padding and earlier notes",
       Wrapped(rdf_open + note + dc_png + note + "</rdf:RDF></x:xmpmeta>", std::string(65500, ' ') + "\n"), true},
  };
  for (const Case& c : cases) {
    ASSERT_GT(c.packet.size(), 65504u) << c.name;
    TPxMarkerList markers;
    bwtest::AddXmpExtension(markers, "<x:xmpmeta/>", Md5Hex("<x:xmpmeta/>", 12), {});
    EXPECT_EQ(PutExtendedXmp(markers, c.packet, 65533), c.put) << c.name;
    // One segment is right for both outcomes: a refusal leaves the earlier extension where it was,
    // and a success replaces it with a single main packet.
    ASSERT_EQ(markers.Count(), 1) << c.name;
    TIOParamsVals read;
    // This tells the two outcomes apart, because the decoder refuses the earlier extension's
    // segment and accepts only a main packet.
    EXPECT_EQ(DecodeXmpBlock(markers.GetMarkerData(0), markers.GetMarkerLength(0), read), c.put) << c.name;
    if (c.put) {
      // Removing a note takes the attribute and the space before it, while the description that
      // held it stays, with its namespace declaration. The expected packet has no padding and no
      // new note.
      const std::string emptied = "<rdf:Description rdf:about='' " + kNote + "/>";
      EXPECT_EQ(read.XMP_Info(), Wrapped(rdf_open + emptied + dc_png + emptied + "</rdf:RDF></x:xmpmeta>")) << c.name;
    }
  }
}

// A hostile packet of many descriptions, each with a note and a property, is split in time in
// proportion to its size: no pass over every property for each description or note.
TEST(XmpExtensionSplitEdges, ManyDescriptionsAndNotesCostNoMoreThanTheirSize) {
  std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF " + kRdf + " " + kNote + ">";
  // Each round adds one element and two attributes, so the packet holds about 240,000 of them,
  // just under the 262,144 that the scanner accepts. It must not be refused before the splitting
  // is timed.
  for (int i = 0; i < 80000; ++i)
    packet += "<rdf:Description xmpNote:HasExtendedXMP='x' x:p='" + std::string(100, char('a' + i % 26)) + "'/>";
  packet += "</rdf:RDF></x:xmpmeta>";
  // The packet is about 12 MB and the main part may have 2,097,152 bytes. The old notes alone, at
  // 27 bytes each with the space before them, come to 2,160,000, so they have to be removed as
  // well as properties moved.
  const size_t max_main = size_t(2) << 20;
  const auto start = std::chrono::steady_clock::now();
  const std::optional<TXmpSplit> split = SplitExtendedXmp(packet, max_main);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  ASSERT_TRUE(split.has_value());
  EXPECT_LE(split->Main.size(), max_main);
  EXPECT_EQ(split->Guid, Md5Hex(split->Extension.data(), split->Extension.size()));
  EXPECT_EQ(ExtendedXmpGuid(split->Main), split->Guid);
  // All 80000 earlier notes are gone, and the one left is the new note that names the extension.
  EXPECT_EQ(Occurrences(split->Main, "HasExtendedXMP"), 1u);
}

}  // namespace
