// Multi-page PostScript and PDF documents through the I/O object: pages in order, each with
// the paper and compression of its own call, the destructor completing an open document,
// and the calls made out of order or onto a full volume.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "imageio/io/image_io.h"
#include "platform/core/exception.h"
#include "tests/codecs/more/document_tools.h"
#include "tests/support/file_size_limit.h"

namespace bwtest {
namespace {

// Three pictures of different kinds and sizes, each on paper of its own size.
std::vector<TPxBitmap> ThreePictures() {
  std::vector<TPxBitmap> pictures;
  pictures.push_back(ColourPicture(45, 30));
  pictures.push_back(BilevelPicture(33, 20));
  pictures.push_back(ColourPicture(20, 40));
  return pictures;
}

TEST(DocumentPagesTest, ThreePdfPagesInOrderEachWithItsPaper) {
  ASSERT_TRUE(ToolsInstalled({"qpdf", "pdfinfo", "pdftoppm"}));
  TempDir dir;
  const std::string file = dir.file("three.pdf");
  const std::vector<TPxBitmap> pictures = ThreePictures();
  const TIOPDFCompression codings[] = {ioPDF_LZW, ioPDF_G4FAX, ioPDF_RLE};
  TPxImageIO io;
  int finished = 0;
  io.OnFinishWork = [&finished](void*) { ++finished; };
  io.CreatePDFFile(file);
  for (size_t i = 0; i < pictures.size(); ++i) {
    *io.PxBitmap() = pictures[i];
    io.Params().fPDF_PaperWidth = pictures[i].Width();
    io.Params().fPDF_PaperHeight = pictures[i].Height();
    io.Params().fPDF_Compression = codings[i];
    io.SaveToPDF();
    EXPECT_FALSE(io.Aborting()) << io.LastFailureReason();
    // The document takes its place only when it is closed.
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  io.ClosePDFFile();
  EXPECT_FALSE(io.Aborting()) << io.LastFailureReason();
  EXPECT_EQ(finished, 0);  // pages are not ends of work

  EXPECT_TRUE(QpdfFindsNoFault(file));
  const std::string info = PdfInfo(file, 1, 3);
  EXPECT_EQ(PdfInfoField(info, "Pages"), "3") << info;
  EXPECT_EQ(PdfInfoField(info, "Page    1 size"), "45 x 30 pts") << info;
  EXPECT_EQ(PdfInfoField(info, "Page    2 size"), "33 x 20 pts") << info;
  EXPECT_EQ(PdfInfoField(info, "Page    3 size"), "20 x 40 pts") << info;
  for (int page = 1; page <= 3; ++page) {
    PnmImage rendered;
    ASSERT_TRUE(RenderPdfPage(file, page, false, dir, rendered)) << page;
    EXPECT_EQ(MaxDiff(rendered, RgbOf(pictures[size_t(page - 1)])), 0) << page;
  }
}

TEST(DocumentPagesTest, ThreePostScriptPagesInOrder) {
  ASSERT_TRUE(ToolsInstalled({"gs"}));
  TempDir dir;
  const std::string file = dir.file("three.ps");
  const std::vector<TPxBitmap> pictures = ThreePictures();
  TPxImageIO io;
  io.Params().fPS_PaperWidth = 45;
  io.Params().fPS_PaperHeight = 30;
  io.CreatePSFile(file);
  for (const TPxBitmap& picture : pictures) {
    *io.PxBitmap() = picture;
    io.Params().fPS_Compression = picture.PixelFormat() == px1g ? ioPS_G4FAX : ioPS_RLE;
    io.SaveToPS();
    EXPECT_FALSE(io.Aborting()) << io.LastFailureReason();
  }
  io.ClosePSFile();
  io.ClosePSFile();  // a second close does nothing
  EXPECT_FALSE(io.Aborting());
  const std::vector<uint8_t> bytes = ReadFileBytes(file);
  const std::string ps(bytes.begin(), bytes.end());
  EXPECT_NE(ps.find("%%Pages: 3     \r\n"), std::string::npos);
  EXPECT_EQ(ps.substr(ps.size() - 18), "%%Trailer\r\n%%EOF\r\n");
  // Ghostscript counts three pages and draws the first as it was.
  const CommandResult pages = bwtest::Run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + Quote(file), true);
  size_t count = 0;
  for (size_t at = pages.out.find("%%BoundingBox"); at != std::string::npos; at = pages.out.find("%%BoundingBox", at + 1))
    ++count;
  EXPECT_EQ(count, 3u) << pages.out;
  PnmImage rendered;
  ASSERT_TRUE(RenderPostScript(file, 45, 30, dir, rendered));
  EXPECT_EQ(MaxDiff(rendered, RgbOf(pictures[0])), 0);
}

TEST(DocumentPagesTest, DestroyingTheObjectCompletesOpenDocuments) {
  ASSERT_TRUE(ToolsInstalled({"qpdf", "pdfinfo"}));
  TempDir dir;
  {
    TPxImageIO io;
    io.CreatePDFFile(dir.file("open.pdf"));
    io.CreatePSFile(dir.file("open.ps"));
    *io.PxBitmap() = ColourPicture(16, 8);
    io.SaveToPDF();
    io.SaveToPS();
    io.SaveToPDF();
  }
  EXPECT_TRUE(QpdfFindsNoFault(dir.file("open.pdf")));
  EXPECT_EQ(PdfInfoField(PdfInfo(dir.file("open.pdf")), "Pages"), "2");
  const std::vector<uint8_t> ps = ReadFileBytes(dir.file("open.ps"));
  EXPECT_EQ(std::string(ps.end() - 18, ps.end()), "%%Trailer\r\n%%EOF\r\n");
}

TEST(DocumentPagesTest, ASecondCreateCompletesTheFirstDocument) {
  TempDir dir;
  TPxImageIO io;
  *io.PxBitmap() = BilevelPicture(16, 8);
  io.CreatePDFFile(dir.file("first.pdf"));
  io.SaveToPDF();
  io.CreatePDFFile(dir.file("second.pdf"));
  io.SaveToPDF();
  io.SaveToPDF();
  io.ClosePDFFile();
  EXPECT_EQ(PdfInfoField(PdfInfo(dir.file("first.pdf")), "Pages"), "1");
  EXPECT_EQ(PdfInfoField(PdfInfo(dir.file("second.pdf")), "Pages"), "2");
}

TEST(DocumentPagesTest, PagesConvertOnlyWhatAPageCannotHold) {
  TempDir dir;
  TPxImageIO io;
  io.CreatePDFFile(dir.file("kinds.pdf"));
  TPxBitmap& image = *io.PxBitmap();
  image.Allocate(4, 4, px8p);
  image.SetPaletteUsed(2);
  image.SetPalette(1, TRGB{10, 20, 30});
  io.SaveToPDF();
  EXPECT_EQ(image.PixelFormat(), px24RGB);
  image = BilevelPicture(9, 9);
  io.SaveToPDF();
  EXPECT_EQ(image.PixelFormat(), px1g);
  io.ClosePDFFile();
  EXPECT_FALSE(io.Aborting());
  EXPECT_EQ(PdfInfoField(PdfInfo(dir.file("kinds.pdf")), "Pages"), "2");
}

// A page with no document open does no harm and says why; a document that cannot be
// created raises the file's error and leaves the object without one.
TEST(DocumentPagesTest, CallsOutOfOrderFailWithAReason) {
  TPxImageIO io;
  io.PxBitmap()->Allocate(4, 4, px8g);
  int finished = 0;
  io.OnFinishWork = [&finished](void*) { ++finished; };
  io.SaveToPS();
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(io.LastFailureReason(), "no PostScript document is open to add the page to");
  io.SaveToPDF();
  EXPECT_EQ(io.LastFailureReason(), "no PDF document is open to add the page to");
  EXPECT_EQ(io.PxBitmap()->PixelFormat(), px8g);  // left as it was
  EXPECT_EQ(finished, 0);
  io.ClosePSFile();
  io.ClosePDFFile();
  EXPECT_THROW(io.CreatePDFFile("/nonexistent-folder/a.pdf"), EFCreateError);
  EXPECT_THROW(io.CreatePSFile("/nonexistent-folder/a.ps"), EFCreateError);
  io.SaveToPDF();
  EXPECT_EQ(io.LastFailureReason(), "no PDF document is open to add the page to");
}

// A full volume: the document is never reported as written.
TEST(DocumentPagesTest, AFullVolumeSetsTheAbortFlag) {
  ASSERT_TRUE(std::filesystem::exists("/dev/full"));
  TPxImageIO io;
  *io.PxBitmap() = ColourPicture(64, 64);
  io.CreatePDFFile("/dev/full");
  io.SaveToPDF();
  EXPECT_FALSE(io.Aborting());  // the page waits in its temporary file
  io.ClosePDFFile();
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(io.LastFailureReason(), kShortWriteReason);

  io.CreatePSFile("/dev/full");
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(io.LastFailureReason(), kShortWriteReason);
  io.SaveToPS();
  EXPECT_TRUE(io.Aborting());
  io.ClosePSFile();
}

// A document that cannot be completed on a full volume leaves the older file of its name as
// it was, and nothing beside it; a whole one replaces it.
TEST(DocumentPagesTest, AFailedDocumentLeavesTheOlderFileOfItsNameWhole) {
  struct Kind {
    const char* name;
    std::function<void(TPxImageIO&, const std::string&)> create;
    std::function<void(TPxImageIO&)> page, close;
  };
  const std::vector<Kind> kinds = {
      {"report.pdf", [](TPxImageIO& io, const std::string& f) { io.CreatePDFFile(f); },
       [](TPxImageIO& io) { io.SaveToPDF(); }, [](TPxImageIO& io) { io.ClosePDFFile(); }},
      {"report.ps", [](TPxImageIO& io, const std::string& f) { io.CreatePSFile(f); },
       [](TPxImageIO& io) { io.SaveToPS(); }, [](TPxImageIO& io) { io.ClosePSFile(); }},
  };
  for (const Kind& k : kinds) {
    TempDir dir;
    const std::string file = dir.file(k.name);
    WriteFileBytes(file, std::vector<uint8_t>(100, 'o'));
    TPxImageIO io;
    *io.PxBitmap() = ColourPicture(1000, 800);
    io.Params().fPDF_Compression = ioPDF_UNCOMPRESSED;
    io.Params().fPS_Compression = ioPS_RLE;
    k.create(io, file);
    k.page(io);
    ASSERT_FALSE(io.Aborting()) << k.name << ": " << io.LastFailureReason();
    // The volume fills up while the document is completed.
    WithFileSizeLimit(16 * 1024, [&] { k.close(io); });
    EXPECT_TRUE(io.Aborting()) << k.name;
    EXPECT_EQ(ReadFileBytes(file), std::vector<uint8_t>(100, 'o')) << k.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << k.name;

    k.create(io, file);
    k.page(io);
    k.close(io);
    EXPECT_FALSE(io.Aborting()) << k.name << ": " << io.LastFailureReason();
    EXPECT_GT(ReadFileBytes(file).size(), 16u * 1024u) << k.name;  // more than the full volume took
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << k.name;
  }
}

}  // namespace
}  // namespace bwtest
