// The PDF writer: the document's exact layout, its object texts, and what qpdf, poppler and
// ghostscript make of a page in every compression.
#include <gtest/gtest.h>

#include <regex>

#include "codecs/more/pdf/pdf.h"
#include "codecs/more/pdf/pdf_text.h"
#include "tests/codecs/more/document_tools.h"
#include "tests/support/sample_diff.h"

namespace bwtest {
namespace {

// Writes PDF documents and single PDF objects into memory, compares their text with the exact
// expected layout, then hands finished pages to outside tools that check, describe and render
// them. A one-page document comes from EncodePdf through WritePdf; longer ones need BeginPdf, one
// AddPdfPage for each page, and EndPdf, in that order. Offsets are checked against the bytes
// actually written, so a change in an object's text also has to agree with the cross-reference
// table. The parameters are shared with the writer, which may change the compression they hold.
std::string ObjectText(TPxPDFObject&& o) {
  TMemoryStream s;
  o.Write(s);
  return Text(StreamBytes(s));
}

// Returns whatever reached the stream, even after a failure, so a caller can check that nothing
// was written. The parameters are not const because the encoder may replace the requested
// compression.
Bytes WritePdf(TPxBitmap& b, TIOParamsVals& p, ProgressProbe& progress) {
  TMemoryStream s;
  EncodePdf(s, b, p, progress.rec);
  return StreamBytes(s);
}

// Every cross-reference entry is 20 bytes and points at its object's number line.
void ExpectXrefPointsAtObjects(const std::string& pdf, int objects) {
  // The leading newline keeps the search from matching the end of "startxref". Adding 1 steps over
  // it, and also turns a failed search into 0, because npos + 1 wraps round; the next line relies
  // on that.
  const size_t xref = pdf.rfind("\nxref\n") + 1;
  ASSERT_NE(xref, 0u);
  // The table counts one entry more than there are objects, since entry 0 is the head of the free
  // list.
  const std::string head = "xref\n0 " + std::to_string(objects + 1) + "\n0000000000 65535 f \n";
  ASSERT_EQ(pdf.compare(xref, head.size(), head), 0) << pdf.substr(xref, 60);
  for (int n = 1; n <= objects; ++n) {
    // An entry is ten digits of offset and ten fixed characters. Entry 1 follows the head
    // directly, so entry n starts (n - 1) * 20 bytes after it.
    const std::string entry = pdf.substr(xref + head.size() + size_t(n - 1) * 20, 20);
    EXPECT_EQ(entry.substr(10), " 00000 n \n") << n;
    const size_t at = std::stoul(entry.substr(0, 10));
    // The length compared is that of the number plus the six characters of " 0 obj".
    EXPECT_EQ(pdf.compare(at, std::to_string(n).size() + 6, std::to_string(n) + " 0 obj"), 0) << n;
  }
  // The offset after startxref has to be the position of the table found above.
  EXPECT_NE(pdf.find("startxref\n" + std::to_string(xref) + "\n%%EOF\n"), std::string::npos);
}

TEST(PdfFormatTest, OnePageDocumentIsLaidOutObjectByObject) {
  TPxBitmap b = ColourPicture(100, 50);
  TIOParamsVals p;
  p.fPDF_Compression = ioPDF_UNCOMPRESSED;
  p.fPDF_Author = "";
  p.fPDF_Title = "A (draft)";
  ProgressProbe progress;
  const std::string pdf = Text(WritePdf(b, p, progress));
  ASSERT_FALSE(progress.Aborted());
  // The comment line after the version holds four bytes above 127, which mark the file as binary
  // for programs that guess.
  EXPECT_EQ(pdf.substr(0, 15), "%PDF-1.4\n%\xC8\xD2\xF0\xFE\n");
  // The picture is fitted to the paper's width of 595 points. Its height becomes 595 * 50 / 100 =
  // 297.5, rounded to 298, and it sits at the top, 842 - 298 = 544 points up. The image data is
  // 100 * 50 * 3 = 15000 bytes. The content's length of 32 leaves out the newline before
  // endstream.
  for (const char* part : {
           "1 0 obj\n<< /Type /Catalog\n/Pages 6 0 R\n>>\nendobj\n",
           "2 0 obj\n<< /ProcSet [/PDF /ImageB ]\n/XObject << /lm1 3 0 R\n>>\n>>\nendobj\n",
           "3 0 obj\n<< /Type /XObject\n/Subtype /Image\n/Length 15000\n/ColorSpace /DeviceRGB\n"
           "/BitsPerComponent 8\n/Width 100\n/Height 50\n>>\nstream\n",
           "4 0 obj\n<< /Length 32\n>>\nstream\nq\n595 0 0 298 0 544 cm\n/lm1 Do\nQ\nendstream\nendobj\n",
           "5 0 obj\n<< /Type /Page\n/Resources 2 0 R\n/MediaBox [0 0 595 842 ]\n/Contents 4 0 R\n/Parent 6 0 R\n>>\n",
           "6 0 obj\n<< /Type /Pages\n/Kids [5 0 R ]\n/Count 1\n>>\nendobj\n",
           "7 0 obj\n<< /Title (A \\(draft\\))\n/CreationDate (D:",
           "trailer\n<< /Size 8\n/Root 1 0 R\n/Info 7 0 R\n>>\nstartxref\n"})
    EXPECT_NE(pdf.find(part), std::string::npos) << part;
  // An empty author leaves the entry out altogether; an empty string is not written.
  EXPECT_EQ(pdf.find("/Author"), std::string::npos);
  // The pixels follow the dictionary as they are, red first.
  const size_t data = pdf.find("stream\n") + 7;
  const TRGB first = reinterpret_cast<const TRGB*>(b.GetScanLine(0))[0];
  EXPECT_EQ(Byte(pdf[data]), first.r);
  // The data has to end after exactly the stated length, with a newline before endstream that does
  // not count.
  EXPECT_EQ(pdf.compare(data + 15000, 11, "\nendstream\n"), 0);
  ExpectXrefPointsAtObjects(pdf, 7);
}

// Objects 1 and 2 are the catalogue and the shared resources. Page k then takes 3k for its image,
// 3k + 1 for its content and 3k + 2 for itself, so two pages end at 8. The page tree follows as 9
// and the document information as 10.
TEST(PdfFormatTest, PagesTakeThreeObjectsEachAndTheTreeFollowsThem) {
  TIOParamsVals p;
  p.fPDF_Compression = ioPDF_RLE;
  ProgressProbe progress;
  auto doc = BeginPdf(p);
  TPxBitmap colour = ColourPicture(30, 20), bilevel = BilevelPicture(21, 9);
  AddPdfPage(*doc, colour, p, progress.rec);
  AddPdfPage(*doc, bilevel, p, progress.rec);
  TMemoryStream s;
  // EndPdf takes over the document, so no page can be added afterwards.
  EndPdf(std::move(doc), s, p, progress.rec);
  ASSERT_FALSE(progress.Aborted());
  const std::string pdf = Text(StreamBytes(s));
  for (const char* part : {"/XObject << /lm1 3 0 R\n/lm2 6 0 R\n>>", "5 0 obj\n<< /Type /Page\n",
                           "8 0 obj\n<< /Type /Page\n", "9 0 obj\n<< /Type /Pages\n/Kids [5 0 R 8 0 R ]\n/Count 2\n",
                           "/Contents 7 0 R\n/Parent 9 0 R\n", "/Filter [/RunLengthDecode ]\n/ColorSpace /DeviceGray\n",
                           "/Info 10 0 R"})
    EXPECT_NE(pdf.find(part), std::string::npos) << part;
  ExpectXrefPointsAtObjects(pdf, 10);
}

// A case holds a function that makes the object, not the object itself: a vector filled from a
// braced list copies its elements, and a unique_ptr cannot be copied.
struct ObjectCase {
  std::string name;
  std::function<std::unique_ptr<TPxPDFObject>()> make;
  std::string text;
};

TEST(PdfFormatTest, ObjectsWriteThemselves) {
  // PDF has no exponent notation, so 1e20 is written out in full. Brackets, backslashes and
  // control characters in strings get a backslash. In names, blanks, delimiters, # and bytes
  // outside ASCII become # with two hex digits, as 0xE9 becomes #E9.
  const std::vector<ObjectCase> cases{
      {"whole number", [] { return PdfNumber(595); }, "595"},
      {"fraction", [] { return PdfNumber(2.5); }, "2.5"},
      {"fifteen digits", [] { return PdfNumber(1.0 / 3); }, "0.333333333333333"},
      {"negative zero", [] { return PdfNumber(-0.0); }, "0"},
      {"no exponent", [] { return PdfNumber(1e20); }, "100000000000000000000"},
      {"reference", [] { return std::make_unique<TPxPDFRefObject>(5, 0); }, "5 0 R"},
      {"boolean", [] { return PdfBool(false); }, "false"},
      {"string escapes", [] { return std::make_unique<TPxPDFStringObject>("a(b)\\\n\r\t\b\f"); },
       "(a\\(b\\)\\\\\\n\\r\\t\\b\\f)"},
      {"name with a blank", [] { return PdfName("a b"); }, "/a#20b"},
      {"name with delimiters", [] { return PdfName("x#/(y)\xE9"); }, "/x#23#2F#28y#29#E9"},
      {"array", [] {
         auto a = std::make_unique<TPxPDFArrayObject>();
         a->Add(PdfName("PDF"));
         a->Add(PdfName("ImageB"));
         return std::unique_ptr<TPxPDFObject>(std::move(a));
       }, "[/PDF /ImageB ]"},
      {"dictionary in order", [] {
         // Insert at 0 puts Type ahead of the Width already present. Set then changes Width from 3
         // to 4 in place, with no second entry, so the order in the output stays Type, Width.
         auto d = std::make_unique<TPxPDFDictionaryObject>();
         d->Add("Width", PdfNumber(3));
         d->Insert(0, "Type", PdfName("XObject"));
         d->Set("Width", PdfNumber(4));
         return std::unique_ptr<TPxPDFObject>(std::move(d));
       }, "<< /Type /XObject\n/Width 4\n>>"},
      {"stream", [] {
         return std::unique_ptr<TPxPDFObject>(TPxPDFStreamObject::CreateCopy("q\nQ", 3));
       }, "<< /Length 3\n>>\nstream\nq\nQ\nendstream"},
  };
  for (const auto& c : cases) {
    TMemoryStream s;
    // Two bytes go out first, so that an object recording its start has to report 2; a Position
    // that was never set to the stream's offset would otherwise pass as 0.
    s.Write("xy", 2);
    auto o = c.make();
    o->Write(s);
    EXPECT_EQ(Text(StreamBytes(s)).substr(2), c.text) << c.name;
    EXPECT_EQ(o->Position, 2) << c.name;
  }
}

TEST(PdfFormatTest, StreamDataMovedToATemporaryFileIsWrittenFromIt) {
  Bytes data(300000);
  // The pattern repeats after 256 bytes and contains each byte value, since 7 is odd, so line ends
  // and zeros pass through the file as well.
  for (size_t i = 0; i < data.size(); ++i) data[i] = Byte(i * 7);
  auto s = TPxPDFStreamObject::CreateCopy(data.data(), Int64(data.size()));
  ASSERT_TRUE(s->FlushToCache());
  // After the flush the memory is given up, so the text below can come from the file alone.
  EXPECT_TRUE(s->Data().empty());
  const std::string text = ObjectText(std::move(*s));
  const std::string head = "<< /Length 300000\n>>\nstream\n";
  // The last 10 characters are the newline and the word endstream.
  ASSERT_EQ(text.size(), head.size() + data.size() + 10);
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(Bytes(text.begin() + std::ptrdiff_t(head.size()), text.end() - 10), data);
}

TEST(PdfFormatTest, TextForReadersIsAsciiOrUtf16WithItsMark) {
  // One character outside ASCII switches the whole string to big-endian UTF-16 after the mark FE
  // FF, so Z becomes 00 5A as well. Three characters make 2 + 3 * 2 = 8 bytes. The lengths are
  // given because the text contains zero bytes, where a plain literal would end. An empty string
  // stays empty, without a mark.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Plain (ASCII)", "Plain (ASCII)"},
      {"Zo\xC3\xAB", std::string("\xFE\xFF\x00Z\x00o\x00\xEB", 8)},
      {"\xE2\x82\xAC", std::string("\xFE\xFF\x20\xAC", 4)},
      {"", ""}};
  for (const auto& [utf8, bytes] : cases) EXPECT_EQ(PdfTextString(utf8), bytes) << utf8;
}

// A page the writer cannot make fails with a reason and writes nothing.
TEST(PdfFormatTest, PagesThatCannotBeMadeFailWithAReason) {
  // The first two cases pair a good picture with bad paper, the last two good paper with a bad
  // picture, so each failure has one cause and one exact text.
  struct Case {
    std::string name;
    TPxBitmap bitmap;
    Integer paper_w, paper_h;
    std::string reason;
  };
  std::vector<Case> cases;
  cases.push_back({"no paper width", ColourPicture(10, 10), 0, 842, "PDF: a paper of 0 x 842 points holds no page"});
  cases.push_back({"negative paper height", BilevelPicture(10, 10), 595, -1, "PDF: a paper of 595 x -1 points holds no page"});
  cases.push_back({"empty image", TPxBitmap(), 595, 842, "PDF: there is no image to write"});
  cases.push_back({"gray image", TPxBitmap(4, 4, px8g), 595, 842, "PDF: only 1-bit and 24-bit images become pages"});
  for (auto& c : cases) {
    TIOParamsVals p;
    p.fPDF_PaperWidth = c.paper_w;
    p.fPDF_PaperHeight = c.paper_h;
    TFailureReason reason;
    ProgressProbe progress;
    progress.rec.Reason = &reason;
    // The stream has to stay empty: a document begun and then given up would still leave bytes
    // behind.
    EXPECT_TRUE(WritePdf(c.bitmap, p, progress).empty()) << c.name;
    EXPECT_TRUE(progress.Aborted()) << c.name;
    EXPECT_EQ(reason.Text(), c.reason) << c.name;
  }
}

// An output that takes only part of the document fails, wherever it stops.
TEST(PdfFormatTest, AFullOutputFailsWhereverItStops) {
  TPxBitmap b = ColourPicture(64, 48);
  TIOParamsVals p;
  p.fPDF_Compression = ioPDF_LZW;
  // The page is passed as a function so that it can be encoded anew into each output the helper
  // supplies.
  ExpectShortOutputsFail([&](TStream& s, TProgressRec& progress) { EncodePdf(s, b, p, progress); },
                         {1, 7, 100000, 200});
}

struct ToolCase {
  std::string name;
  bool bilevel;
  TIOPDFCompression compression;
  std::string encoding;  // pdfimages' name of the image stream's coding
  int tolerance;         // largest sample difference of the rendering
  // 255 is no compression of the list and means that the case does not check the value.
  TIOPDFCompression after = TIOPDFCompression(255);  // the compression the parameters read afterwards
};

// GoogleTest finds this function by argument lookup, so it has to stay in the namespace of
// ToolCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class PdfToolsTest : public ::testing::TestWithParam<ToolCase> {};

// A field of pdfinfo's report, without the blanks that align it.
// One page of each kind: qpdf finds nothing to warn of, poppler reports the page's size and
// the image's coding, and both poppler and ghostscript render the pixels we wrote.
TEST_P(PdfToolsTest, ToolsReadThePage) {
  ASSERT_TRUE(ToolsInstalled({"qpdf", "pdfinfo", "pdfimages", "pdftoppm", "gs"}));
  const ToolCase& c = GetParam();
  // The paper below has the picture's own size, one point to a pixel, so the rendered page can be
  // compared pixel by pixel. The width of 45 is not a multiple of 8, so bilevel rows end in three
  // unused bits.
  TPxBitmap b = c.bilevel ? BilevelPicture(45, 30) : ColourPicture(45, 30);
  TIOParamsVals p;
  p.fPDF_Compression = c.compression;
  p.fPDF_PaperWidth = 45;
  p.fPDF_PaperHeight = 30;
  // The title needs UTF-16 for its accented letters and carries brackets too, so both text rules
  // pass through a real reader.
  p.fPDF_Title = "\xC3\x9Cn\xC3\xAF (test)";
  p.fPDF_Author = "Brackwater";
  ProgressProbe progress;
  const Bytes pdf = WritePdf(b, p, progress);
  ASSERT_FALSE(progress.Aborted());
  // Checked after writing, because the encoder stores the compression it really used in the
  // caller's parameters.
  if (c.after != TIOPDFCompression(255)) EXPECT_EQ(p.fPDF_Compression, c.after);
  TempDir dir;
  const std::string file = dir.file("page.pdf");
  WriteFileBytes(file, pdf);

  EXPECT_TRUE(QpdfFindsNoFault(file));
  const std::string info = PdfInfo(file);
  EXPECT_EQ(PdfInfoField(info, "Pages"), "1");
  EXPECT_EQ(PdfInfoField(info, "Page size"), "45 x 30 pts");
  EXPECT_EQ(PdfInfoField(info, "Title"), "\xC3\x9Cn\xC3\xAF (test)");
  EXPECT_EQ(PdfInfoField(info, "Author"), "Brackwater");
  const CommandResult images = bwtest::Run("pdfimages -list " + Quote(file), true);
  // The groups are colour space, components, bits per component and coding. The row is fixed to
  // page 1, image 0, at 45 x 30, so a scaled or missing image does not match.
  const std::regex row("\\n +1 +0 image +45 +30 +(\\w+) +(\\d) +(\\d) +(\\w+)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(images.out, m, row)) << images.out;
  EXPECT_EQ(m[1].str(), c.bilevel ? "gray" : "rgb") << images.out;
  EXPECT_EQ(m[3].str(), c.bilevel ? "1" : "8") << images.out;
  EXPECT_EQ(m[4].str(), c.encoding) << images.out;

  PnmImage expected = RgbOf(b);
  if (c.encoding == "jpeg") {
    // The page shows the JPEG data as decoded: the pixels djpeg makes of the stream
    // pdfimages takes out, which themselves stay within JPEG's error of ours.
    PnmImage decoded;
    ASSERT_TRUE(ToolRgb("pdfimages -j " + Quote(file) + " " + Quote(dir.file("img")) + " && djpeg -pnm " +
                            Quote(dir.file("img-000.jpg")) + " > " + Quote(dir.file("img.ppm")),
                        dir.file("img.ppm"), decoded));
    const SampleDiff error = CompareSamples(decoded.samples, expected.samples);
    // The mean has a meaning just when both pictures have the same number of samples, so this is
    // settled first.
    ASSERT_TRUE(error.comparable);
    EXPECT_LT(error.mean, 25.0);  // a third of the picture is noise, which JPEG smooths
    // From here on the decoded JPEG is the reference. The tolerance of 3 then covers differences
    // between decoders, not the loss of the compression.
    expected = decoded;
  }
  // Two independent renderers are used, so a page that one of them repairs silently can still fail
  // in the other.
  for (bool ghostscript : {false, true}) {
    PnmImage rendered;
    ASSERT_TRUE(RenderPdfPage(file, 1, ghostscript, dir, rendered)) << ghostscript;
    EXPECT_LE(MaxDiff(rendered, expected), c.tolerance) << (ghostscript ? "ghostscript" : "poppler");
  }
}

// Some cases ask for a coding that does not suit the picture. Fax codings hold one bit per pixel,
// so a colour page asked for Group 4 has to come out as a plain image stream. A bilevel page asked
// for JPEG becomes a fax stream, and its parameters then say Group 3. The tolerance is 0 except
// for JPEG, the one coding here that loses detail.
INSTANTIATE_TEST_SUITE_P(
    EveryCoding, PdfToolsTest,
    ::testing::Values(ToolCase{"colour uncompressed", false, ioPDF_UNCOMPRESSED, "image", 0},
                      ToolCase{"colour run length", false, ioPDF_RLE, "image", 0},
                      ToolCase{"colour LZW", false, ioPDF_LZW, "image", 0},
                      ToolCase{"colour JPEG", false, ioPDF_JPEG, "jpeg", 3},
                      ToolCase{"colour asked for Group 4", false, ioPDF_G4FAX, "image", 0},
                      ToolCase{"bilevel uncompressed", true, ioPDF_UNCOMPRESSED, "image", 0},
                      ToolCase{"bilevel run length", true, ioPDF_RLE, "image", 0},
                      ToolCase{"bilevel Group 4", true, ioPDF_G4FAX, "ccitt", 0},
                      ToolCase{"bilevel Group 3", true, ioPDF_G3FAX2D, "ccitt", 0},
                      ToolCase{"bilevel LZW", true, ioPDF_LZW, "image", 0},
                      ToolCase{"bilevel asked for JPEG", true, ioPDF_JPEG, "ccitt", 0, ioPDF_G3FAX2D}),
    [](const ::testing::TestParamInfo<ToolCase>& i) { return TestNamePart(i.param.name); });

}  // namespace
}  // namespace bwtest
