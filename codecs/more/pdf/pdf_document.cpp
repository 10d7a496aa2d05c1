/*
 * Builds a PDF document as a list of numbered objects and writes it out in one pass. BeginPdf
 * makes the catalog and the resources, pages are added in between, and EndPdf appends the page
 * tree and the information dictionary before it writes the header, the objects, the
 * cross-reference table and the trailer. The list index, the object number and the table row have
 * to agree, so objects are only appended and are written in list order.
 */
#include <string>

#include "codecs/common/empty_image.h"
#include "codecs/common/checked_write_stream.h"
#include "codecs/more/pdf/pdf.h"
#include "codecs/more/pdf/pdf_text.h"
#include "platform/core/datetime.h"
#include "platform/core/text.h"

// The list keeps a bare pointer, so the owner must hold Object until the document has been
// written. The number is the list size after the append, so the first object is 1 and 0 is left
// for the free entry of the table.
void AddPdfObject(TPdfDocument& Document, TPxPDFObject& Object) {
  Document.Objects.push_back(&Object);
  Object.Index = Integer(Document.Objects.size());
}

namespace {

void WritePdfText(TStream& s, const std::string& text) { s.Write(text.data(), Int64(text.size())); }
void WritePdfLine(TStream& s, const std::string& text) { WritePdfText(s, text + "\n"); }

std::unique_ptr<TPxPDFDictionaryObject> CreatePdfPagesTree(TPdfDocument& doc) {
  auto tree = std::make_unique<TPxPDFDictionaryObject>();
  // The tree is numbered before the references to it are made, because a reference writes the
  // object number it carries.
  AddPdfObject(doc, *tree);
  tree->Add("Type", PdfName("Pages"));
  auto kids = std::make_unique<TPxPDFArrayObject>();
  for (const auto& page : doc.Pages) {
    kids->Add(PdfRef(*page));
    // Pages get their parent only here, as the tree does not exist while they are added. This must
    // happen before the objects are written.
    page->Add("Parent", PdfRef(*tree));
  }
  tree->Add("Kids", std::move(kids));
  tree->Add("Count", PdfNumber(Double(doc.Pages.size())));
  doc.Catalog->Add("Pages", PdfRef(*tree));
  return tree;
}

std::unique_ptr<TPxPDFDictionaryObject> CreatePdfInfo(TPdfDocument& doc, const TIOParamsVals& p) {
  auto info = std::make_unique<TPxPDFDictionaryObject>();
  const std::pair<const char*, const std::string*> texts[] = {
      {"Title", &p.fPDF_Title},       {"Author", &p.fPDF_Author},   {"Subject", &p.fPDF_Subject},
      {"Keywords", &p.fPDF_Keywords}, {"Creator", &p.fPDF_Creator}, {"Producer", &p.fPDF_Producer}};
  for (const auto& [key, text] : texts)
    if (!text->empty()) info->Add(key, std::make_unique<TPxPDFStringObject>(PdfTextString(*text)));
  int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0, msec = 0;
  const TDateTime now = Now();
  DecodeDate(now, year, month, day);
  DecodeTime(now, hour, minute, second, msec);
  info->Add("CreationDate", std::make_unique<TPxPDFStringObject>(
                                Format("D:%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second)));
  AddPdfObject(doc, *info);
  return info;
}

void WritePdfHeader(TStream& s) {
  WritePdfLine(s, "%PDF-1.4");
  // Bytes above 127 near the start tell transfer programs that the file is binary.
  WritePdfLine(s, "%\xC8\xD2\xF0\xFE");
}

std::vector<Int64> WritePdfObjects(TStream& s, const TPdfDocument& doc) {
  std::vector<Int64> starts;
  for (TPxPDFObject* object : doc.Objects) {
    // The position is taken before the "n 0 obj" line, which is where a table entry has to point.
    starts.push_back(s.Position());
    WritePdfLine(s, std::to_string(object->Index) + " 0 obj");
    object->Write(s);
    WritePdfText(s, "\nendobj\n");
  }
  return starts;
}

// A table entry must be exactly 20 bytes, which is why a space precedes its newline: offset 15
// gives "0000000015 00000 n ". The counts include the free entry 0, so seven objects give "0 8"
// and /Size 8. The root is written as object 1, which relies on BeginPdf adding the catalog first.
void WritePdfXrefAndTrailer(TStream& s, const std::vector<Int64>& starts, Integer info) {
  const Int64 xref = s.Position();
  std::string text = "xref\n0 " + std::to_string(starts.size() + 1) + "\n0000000000 65535 f \n";
  for (Int64 start : starts) text += Format("%010lld 00000 n \n", (long long)start);
  text += "trailer\n<< /Size " + std::to_string(starts.size() + 1) + "\n/Root 1 0 R\n/Info " +
          std::to_string(info) + " 0 R\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  WritePdfText(s, text);
}

}  // namespace

std::unique_ptr<TPdfDocument> BeginPdf(TIOParamsVals&) {
  auto doc = std::make_unique<TPdfDocument>();
  doc->Catalog = std::make_unique<TPxPDFDictionaryObject>();
  doc->Catalog->Add("Type", PdfName("Catalog"));
  AddPdfObject(*doc, *doc->Catalog);
  doc->Resources = std::make_unique<TPxPDFDictionaryObject>();
  auto procs = std::make_unique<TPxPDFArrayObject>();
  procs->Add(PdfName("PDF"));
  procs->Add(PdfName("ImageB"));
  doc->Resources->Add("ProcSet", std::move(procs));
  auto xobjects = std::make_unique<TPxPDFDictionaryObject>();
  // The bare pointer stays valid after the move below, since only ownership passes to Resources
  // and the dictionary itself stays where it is.
  doc->XObjects = xobjects.get();
  doc->Resources->Add("XObject", std::move(xobjects));
  AddPdfObject(*doc, *doc->Resources);
  return doc;
}

void EndPdf(std::unique_ptr<TPdfDocument> Handle, TStream& Stream, TIOParamsVals& IOParams, TProgressRec& Progress) {
  if (!Handle) return;
  TPdfDocument& doc = *Handle;
  // The object list points at the tree and the information dictionary, but these locals own them,
  // so they must live until WritePdfObjects has returned.
  const auto tree = CreatePdfPagesTree(doc);
  const auto info = CreatePdfInfo(doc, IOParams);
  TCheckedWriteStream out(Stream, Progress);
  try {
    WritePdfHeader(out);
    const std::vector<Int64> starts = WritePdfObjects(out, doc);
    WritePdfXrefAndTrailer(out, starts, info->Index);
  } catch (const std::exception& e) {
    Progress.Fail(std::string("PDF: a page's data could not be read back from its temporary file: ") + e.what());
  }
}

void EncodePdf(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress) {
  if (RefuseEmptyImage(Bitmap, Progress, "PDF")) return;
  std::unique_ptr<TPdfDocument> doc = BeginPdf(IOParams);
  AddPdfPage(*doc, Bitmap, IOParams, Progress);
  // Nothing has gone to the stream yet, so a page that failed leaves it without a partial
  // document.
  if (Progress.Aborted()) return;
  EndPdf(std::move(doc), Stream, IOParams, Progress);
}
