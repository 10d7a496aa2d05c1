// The PostScript writer and the helpers it shares with the PDF writer: the document's lines,
// ASCII85, run length, fitting to the paper, and what ghostscript renders of each coding.
#include <gtest/gtest.h>

#include "codecs/more/postscript/ascii85.h"
#include "codecs/more/postscript/page_data.h"
#include "codecs/more/postscript/paper_fit.h"
#include "codecs/more/postscript/postscript.h"
#include "codecs/more/postscript/run_length.h"
#include "tests/codecs/more/document_tools.h"
#include "tests/support/sample_diff.h"

namespace bwtest {
namespace {

// The inputs cover the places where the coding departs from five characters per four bytes: an
// all-zero group, a short last group and no data at all.
TEST(PostScriptHelpersTest, Ascii85) {
  struct Case {
    Bytes in;
    std::string out;
    Int64 count;
  };
  // Four zero bytes shrink to the single character z, but three zero bytes are a short group and
  // give 3 + 1 = 4 characters, "!!!!". In the fifth case the full group gives 5 characters and the
  // lone 0x01 gives 2, so the count is 7. Empty input still yields one "!" before the end mark,
  // and that character is counted.
  const std::vector<Case> cases{
      {{0, 0, 0, 0}, "z~>\r\n", 1},
      {{0, 0, 0}, "!!!!~>\r\n", 4},
      {{}, "!~>\r\n", 1},
      {{'M', 'a', 'n', ' '}, "9jqo^~>\r\n", 5},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "s8W-!!<~>\r\n", 7},
      {{0, 0, 0, 0, 'M', 'a', 'n'}, "z9jqo~>\r\n", 5},
  };
  for (const auto& c : cases) {
    // Starting from a non-empty string and a count of 10 shows that the encoder appends to the
    // text and adds to the count, so calls can be chained.
    std::string out = "x";
    Int64 count = 10;
    Ascii85Encode(c.in.data(), Int64(c.in.size()), out, count);
    EXPECT_EQ(out, "x" + c.out);
    EXPECT_EQ(count, 10 + c.count);
  }
  // Lines are broken once they pass 74 characters; the breaks are not counted.
  Bytes long_run(64, 'a');
  std::string out;
  Int64 count = 0;
  Ascii85Encode(long_run.data(), Int64(long_run.size()), out, count);
  // 64 bytes are 16 groups of 5 characters, hence 80. Neither the line break nor the closing "~>"
  // with its line end is in that number.
  EXPECT_EQ(count, 80);
  // After 14 groups the line has 70 characters, which is still within 74; the 15th brings it to 75
  // and the break follows. The last group then stands alone on the second line.
  EXPECT_EQ(out.find("\r\n"), 75u);
  EXPECT_EQ(out.substr(75), "\r\n" + out.substr(77, 5) + "~>\r\n");
}

TEST(PostScriptHelpersTest, RunLength) {
  // A length byte n up to 127 announces n + 1 literal bytes, one above 128 repeats the next byte
  // 257 - n times, and 128 ends the data. So 0xFC, 7 means 257 - 252 = 5 sevens.
  const std::vector<std::pair<Bytes, Bytes>> cases{
      {{7, 7, 7, 7, 7}, {0xFC, 7, 128}},
      {{1, 2, 3}, {2, 1, 2, 3, 128}},
      {{}, {128}},
      {{9}, {0, 9, 128}},
      {{1, 2, 2, 2, 3}, {1, 1, 2, 0xFF, 2, 0, 3, 128}},  // a literal takes the first of equal bytes
      {{5, 5, 6}, {0xFF, 5, 0, 6, 128}},
  };
  for (const auto& [in, out] : cases) {
    // The byte already in the buffer must survive, and the returned length covers just what this
    // call appended, the end mark included.
    Bytes coded = {0xAA};
    EXPECT_EQ(PackBitsEncode(in.data(), Int64(in.size()), coded), Int64(out.size()));
    EXPECT_EQ(Bytes(coded.begin() + 1, coded.end()), out);
  }
  // Runs and literals stop at 128 bytes.
  Bytes same(300, 4), coded;
  PackBitsEncode(same.data(), 300, coded);
  // 129 stands for 128 copies and 213 for 44, and 128 + 128 + 44 = 300.
  EXPECT_EQ(coded, (Bytes{129, 4, 129, 4, 213, 4, 128}));
  Bytes differ(130);
  for (size_t i = 0; i < differ.size(); ++i) differ[i] = Byte(i);
  coded.clear();
  PackBitsEncode(differ.data(), 130, coded);
  // 130 bytes without a repeat split into literals of 128 and 2: 1 + 128 + 1 + 2 + 1 = 133 bytes.
  // The second length byte therefore sits at index 129 and holds 2 - 1 = 1.
  ASSERT_EQ(coded.size(), 133u);
  EXPECT_EQ(coded[0], 127);
  EXPECT_EQ(coded[129], 1);
}

TEST(PostScriptHelpersTest, FitToPaper) {
  struct Case {
    Integer w, h, pw, ph, W, H;
  };
  // The smaller of the two ratios sets the scale. For 100 x 50 on 595 x 842 the width allows 5.95
  // and the height 16.84, so the height becomes 50 * 5.95 = 297.5. For 50 x 100 the height decides
  // with 8.42, which gives a width of 421.
  const std::vector<Case> cases{
      {100, 50, 595, 842, 595, 298},  // 297.5 rounds to even
      {50, 100, 595, 842, 421, 842},
      {1000, 1, 595, 842, 595, 1},    // never below one point
      {10, 10, 100, 100, 100, 100},   // enlarged
      {0, 10, 595, 842, 0, 0},        // nothing to fit: a defined answer
      {10, 10, 0, 842, 0, 0},
      {10, 10, 595, -5, 0, 0},
  };
  for (const auto& c : cases) {
    const TPaperFit fit = FitToPaper(c.w, c.h, c.pw, c.ph);
    EXPECT_EQ(fit.Width, c.W) << c.w << "x" << c.h << " on " << c.pw << "x" << c.ph;
    EXPECT_EQ(fit.Height, c.H) << c.w << "x" << c.h << " on " << c.pw << "x" << c.ph;
  }
}

// The parameters are passed by reference because the encoder writes back into them, which the page
// test below relies on.
Bytes WritePs(TPxBitmap& b, TIOParamsVals& p, ProgressProbe& progress) {
  TMemoryStream s;
  EncodePostScript(s, b, p, progress.rec);
  return StreamBytes(s);
}

TEST(PostScriptFormatTest, PageLinesPlaceTheImageAtTheTopLeft) {
  TIOParamsVals p;
  p.fPS_Compression = ioPS_RLE;
  p.fPS_Title = "Two\r\nlines";
  p.fBitsPerSample = 8;
  TPxBitmap b = BilevelPicture(100, 50);
  ProgressProbe progress;
  const std::string ps = Text(WritePs(b, p, progress));
  ASSERT_FALSE(progress.Aborted());
  EXPECT_EQ(ps.substr(0, 36), "%!PS-Adobe-3.0\r\n%%Creator: PxImage\r\n");
  // The title's CR and LF each become a space, since a line end there would cut the comment line
  // in two. The scale 595 x 298 is what FitToPaper gives for 100 x 50, and the origin is first
  // moved up to 842 so that the negative height draws downwards from the top edge.
  for (const char* part :
       {"%%Title: Two  lines\r\n%%CreationDate: ", "\r\n%%DocumentData: Clean7Bit\r\n%%LanguageLevel: 2\r\n%%Pages: 1     \r\n"
        "%%BoundingBox: 0 0 594 841\r\n%%EndComments\r\n%%Page: 1 1\r\n0 842 translate\r\n595 -298 scale\r\n100 50 1\r\n"
        "[ 100 0 0 50 0 0 ]\r\ncurrentfile /ASCII85Decode filter /RunLengthDecode filter\r\n%%BeginData:      ",
        " ASCII Bytes\r\nimage\r\n", "~>\r\n%%EndData\r\nshowpage\r\n%%Trailer\r\n%%EOF\r\n"})
    EXPECT_NE(ps.find(part), std::string::npos) << part;
  EXPECT_EQ(ps.substr(ps.size() - 18), "%%Trailer\r\n%%EOF\r\n");
  // The caller asked for 8 bits, but the writer stores the depth it really used for the bilevel
  // picture.
  EXPECT_EQ(p.fBitsPerSample, 1);
  // Every byte is 7-bit text.
  for (char c : ps) ASSERT_EQ(c & 0x80, 0);
}

TEST(PostScriptFormatTest, ColourRowsTakeOneBlockPerChannelAndThePagesLineCounts) {
  TIOParamsVals p;
  p.fPS_Compression = ioPS_G4FAX;  // colour pages take run length for a fax coding
  ProgressProbe progress;
  TMemoryStream s;
  auto doc = BeginPostScript(s, p, progress.rec);
  ASSERT_TRUE(doc);
  TPxBitmap b = ColourPicture(6, 2);
  // All pages go through the one document object between Begin and End, and the page count in the
  // header must come out as 3.
  for (int i = 0; i < 3; ++i) AddPostScriptPage(*doc, s, b, p, progress.rec);
  EndPostScript(std::move(doc), s, progress.rec);
  ASSERT_FALSE(progress.Aborted());
  const std::string ps = Text(StreamBytes(s));
  EXPECT_NE(ps.find("%%Pages: 3     \r\n"), std::string::npos);
  EXPECT_NE(ps.find("%%Page: 3 3\r\n"), std::string::npos);
  // The strings hold one row of one channel, 6 bytes for 6 pixels.
  EXPECT_NE(ps.find("/rstr 6 string def\r\n/gstr 6 string def\r\n/bstr 6 string def\r\n"
                    "{currentfile /ASCII85Decode filter /RunLengthDecode filter rstr readstring pop}\r\n"),
            std::string::npos);
  // The search runs from the first colorimage to the first %%EndData, so the blocks of the first
  // page alone are counted.
  const size_t data = ps.find("colorimage\r\n"), end = ps.find("%%EndData");
  size_t blocks = 0;
  for (size_t at = ps.find("~>", data); at < end; at = ps.find("~>", at + 1)) ++blocks;
  EXPECT_EQ(blocks, 6u);  // two rows of three channels
}

TEST(PostScriptFormatTest, AFullOutputFailsWhereverItStops) {
  TPxBitmap b = ColourPicture(40, 30);
  TIOParamsVals p;
  p.fPS_Compression = ioPS_JPEG;
  ExpectShortOutputsFail([&](TStream& s, TProgressRec& progress) { EncodePostScript(s, b, p, progress); },
                         {1, 19, 100000, 50});
}

TEST(PostScriptFormatTest, AFailedPageIsLeftOutAndTheDocumentStaysWhole) {
  TIOParamsVals p;
  ProgressProbe progress;
  TMemoryStream s;
  auto doc = BeginPostScript(s, p, progress.rec);
  TPxBitmap good = BilevelPicture(20, 10), empty;
  AddPostScriptPage(*doc, s, good, p, progress.rec);
  p.fPS_PaperWidth = 0;
  TFailureReason reason;
  // The reason is attached after the good page, so its text can come from the second one only.
  progress.rec.Reason = &reason;
  AddPostScriptPage(*doc, s, good, p, progress.rec);
  EXPECT_TRUE(progress.Aborted());
  EXPECT_EQ(reason.Text(), "PostScript: a paper of 0 x 842 points holds no page");
  // The record is still aborted here, yet the document must be closed with the count of the one
  // page that succeeded.
  EndPostScript(std::move(doc), s, progress.rec);
  const std::string ps = Text(StreamBytes(s));
  EXPECT_NE(ps.find("%%Pages: 1     \r\n"), std::string::npos);
  EXPECT_EQ(ps.find("%%Page: 2"), std::string::npos);
}

// One picture kind with the coding asked for. The filter text shows the coding really used, which
// differs where the asked one does not suit the picture: bilevel JPEG becomes Group 3, and colour
// Group 3 becomes run length.
struct PsCase {
  std::string name;
  bool bilevel;
  TIOPSCompression compression;
  std::string filter;  // the decoding filter the page names
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside PsCase; failures
// then show the name.
void PrintTo(const PsCase& c, std::ostream* os) { *os << c.name; }

class PostScriptToolsTest : public ::testing::TestWithParam<PsCase> {};

// Ghostscript renders each coding to the pixels we wrote (JPEG within its error).
TEST_P(PostScriptToolsTest, GhostscriptRendersThePage) {
  ASSERT_TRUE(ToolsInstalled({"gs"}));
  const PsCase& c = GetParam();
  // A width of 45 is no multiple of 8, so a bilevel row ends in a partly used byte.
  TPxBitmap b = c.bilevel ? BilevelPicture(45, 30) : ColourPicture(45, 30);
  TIOParamsVals p;
  p.fPS_Compression = c.compression;
  // Paper of the picture's own size makes one pixel one point; any scaling would spoil the
  // comparison by pixel.
  p.fPS_PaperWidth = 45;
  p.fPS_PaperHeight = 30;
  ProgressProbe progress;
  const Bytes ps = WritePs(b, p, progress);
  ASSERT_FALSE(progress.Aborted());
  EXPECT_NE(Text(ps).find(c.filter), std::string::npos);
  TempDir dir;
  const std::string file = dir.file("page.ps");
  WriteFileBytes(file, ps);
  PnmImage rendered;
  ASSERT_TRUE(RenderPostScript(file, 45, 30, dir, rendered));
  PnmImage expected = RgbOf(b);
  int tolerance = 0;
  // Bilevel pictures asked for as JPEG are left out, because they are coded without loss and must
  // match exactly.
  if (c.compression == ioPS_JPEG && !c.bilevel) {
    // The page shows the JPEG data as djpeg decodes it, which stays within JPEG's error of
    // the picture.
    TIOParamsVals jpeg_params;
    ProgressProbe jpeg_progress;
    WriteFileBytes(dir.file("page.jpg"), JpegPageData(b, jpeg_params, jpeg_progress.rec));
    PnmImage decoded;
    ASSERT_TRUE(ToolRgb("djpeg -pnm " + Quote(dir.file("page.jpg")) + " > " + Quote(dir.file("jpg.ppm")),
                        dir.file("jpg.ppm"), decoded));
    const SampleDiff error = CompareSamples(decoded.samples, expected.samples);
    EXPECT_LT(error.mean, 25.0);  // a third of the picture is noise, which JPEG smooths
    // With the decoded JPEG as reference, the coding loss drops out and the small tolerance covers
    // just the difference between the two decoders.
    expected = decoded;
    tolerance = 3;
  }
  EXPECT_LE(MaxDiff(rendered, expected), tolerance);
}

// The names contain spaces, which GoogleTest does not accept in test names, so TestNamePart
// supplies the suffix. Names must stay distinct after that conversion.
INSTANTIATE_TEST_SUITE_P(
    EveryCoding, PostScriptToolsTest,
    ::testing::Values(PsCase{"bilevel run length", true, ioPS_RLE, "/RunLengthDecode filter\r\n%%BeginData"},
                      PsCase{"bilevel Group 4", true, ioPS_G4FAX, "<< /K -1 /BlackIs1 true /Columns 45 /Rows 30 "},
                      PsCase{"bilevel Group 3", true, ioPS_G3FAX2D, "<< /K 1 /BlackIs1 true"},
                      PsCase{"bilevel asked for JPEG", true, ioPS_JPEG, "<< /K 1 /BlackIs1 true"},
                      PsCase{"colour run length", false, ioPS_RLE, "rstr readstring pop"},
                      PsCase{"colour asked for Group 3", false, ioPS_G3FAX2D, "rstr readstring pop"},
                      PsCase{"colour JPEG", false, ioPS_JPEG, "/DCTDecode filter\r\nfalse 3\r\n"}),
    [](const ::testing::TestParamInfo<PsCase>& i) { return TestNamePart(i.param.name); });

}  // namespace
}  // namespace bwtest
