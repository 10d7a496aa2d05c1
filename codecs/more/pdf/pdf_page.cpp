/*
 * Turns one bitmap into one PDF page: an image stream, a short content stream that draws it, and a
 * page dictionary that refers to both. AddPdfPage checks image and paper, lets CodeImage fill the
 * stream's data and dictionary, and moves the data to a temporary file. Failures go to the
 * progress record, and the function returns before the document has been changed. After that the
 * order counts: an object must be listed with AddPdfObject before PdfRef is made for it, because
 * PdfRef copies the object number it finds at that moment.
 */
#include <string>
#include <vector>

#include "codecs/common/row_progress.h"
#include "codecs/more/pdf/pdf.h"
#include "codecs/more/postscript/page_data.h"
#include "codecs/more/postscript/paper_fit.h"
#include "codecs/more/postscript/run_length.h"
#include "platform/core/text.h"
#include "platform/pximage/global_settings.h"

namespace {

std::unique_ptr<TPxPDFArrayObject> PdfArray(std::initializer_list<Double> numbers) {
  auto a = std::make_unique<TPxPDFArrayObject>();
  for (Double n : numbers) a->Add(PdfNumber(n));
  return a;
}

// All rows go to the encoder in one call, so it is told nothing of where a row ends.
std::vector<Byte> RunLength(const std::vector<Byte>& rows) {
  std::vector<Byte> coded;
  PackBitsEncode(rows.data(), Int64(rows.size()), coded);
  return coded;
}

// Rows of RowBytes bytes, each made by Row, coded by the LZW encoder into one code stream.
template <class RowMaker>
std::vector<Byte> LzwRows(TTIFFLZWCompFunc lzw, Integer height, size_t row_bytes, TProgressRec& progress,
                          RowMaker&& Row) {
  // The loop does not leave on an abort, so the closing call below is always reached; AddPdfPage
  // tests the abort flag later.
  TMemoryStream coded;
  std::vector<Byte> row(row_bytes);
  // Starts null and is handed to each call, which lets the encoder carry its state from row to
  // row.
  void* state = nullptr;
  TRowProgress rows(progress, height);
  for (Integer y = 0; y < height; ++y) {
    rows.Done(y);
    Row(y, row.data());
    lzw(row.data(), Integer(row_bytes), coded, state);
  }
  // The call without data follows the last row and closes the code stream.
  lzw(nullptr, 0, coded, state);
  return coded.Release();
}

// Rows are packed without padding: at width 5 a row takes 15 bytes and row 2 starts at byte 30.
// The casts come before the products so that these are not computed in Integer.
std::vector<Byte> RgbRows(const TPxBitmap& bitmap, TProgressRec& progress) {
  const size_t row_bytes = size_t(bitmap.Width()) * 3;
  std::vector<Byte> rows(row_bytes * size_t(bitmap.Height()));
  TRowProgress done(progress, bitmap.Height());
  for (Integer y = 0; y < bitmap.Height(); ++y) {
    done.Done(y);
    RgbRow(bitmap, y, rows.data() + row_bytes * size_t(y));
  }
  return rows;
}

// K of -1 means pure two-dimensional coding (group 4), a positive K mixed one- and two-dimensional
// rows (group 3). With EndOfBlock false a decoder stops by the row count, so Rows must be the real
// height.
std::unique_ptr<TPxPDFDictionaryObject> FaxParms(bool group4, Integer w, Integer h) {
  auto parms = std::make_unique<TPxPDFDictionaryObject>();
  parms->Add("K", PdfNumber(group4 ? -1 : 1));
  parms->Add("BlackIs1", PdfBool(true));
  parms->Add("Columns", PdfNumber(w));
  parms->Add("Rows", PdfNumber(h));
  parms->Add("EndOfLine", PdfBool(false));
  parms->Add("Uncompressed", PdfBool(true));
  parms->Add("EncodedByteAlign", PdfBool(false));
  parms->Add("EndOfBlock", PdfBool(false));
  return parms;
}

// Codes the image into the stream object's data and fills its dictionary as far as the
// filter, colour space and bits per component.
void CodeImage(TPxPDFStreamObject& image, TPxBitmap& bitmap, TIOParamsVals& p, TProgressRec& progress) {
  TPxPDFDictionaryObject& dict = image.Dict();
  const Integer w = bitmap.Width(), h = bitmap.Height();
  const TTIFFLZWCompFunc lzw = p.fTIFF_LZWCompFunc ? p.fTIFF_LZWCompFunc : PxGlobalSettings().DefTIFF_LZWCOMPFUNC;
  // Tested before any coding, and only for LZW, as the other codings never call the encoder.
  if (p.fPDF_Compression == ioPDF_LZW && !lzw) return progress.Fail("PDF: no LZW encoder is installed");
  const auto run_length_filter = [&dict] {
    auto filters = std::make_unique<TPxPDFArrayObject>();
    filters->Add(PdfName("RunLengthDecode"));
    dict.Add("Filter", std::move(filters));
  };
  if (bitmap.PixelFormat() == px1g) {
    // JPEG does not take 1-bit images here. The replacement is stored in the caller's parameters,
    // so it is still there after the call.
    if (p.fPDF_Compression == ioPDF_JPEG) p.fPDF_Compression = ioPDF_G3FAX2D;
    // Whole bytes per row: 10 pixels give 17 / 8 = 2.
    const size_t row_bytes = (size_t(w) + 7) / 8;
    switch (p.fPDF_Compression) {
      case ioPDF_RLE:
        image.SetData(RunLength(BilevelRowBytes(bitmap, progress)));
        run_length_filter();
        break;
      case ioPDF_G4FAX:
      case ioPDF_G3FAX2D: {
        const bool group4 = p.fPDF_Compression == ioPDF_G4FAX;
        image.SetData(FaxCodedRows(bitmap, group4, progress));
        dict.Add("Filter", PdfName("CCITTFaxDecode"));
        dict.Add("DecodeParms", FaxParms(group4, w, h));
        break;
      }
      case ioPDF_LZW:
        // Copies just the bytes that hold pixels, leaving out whatever a scan line has beyond
        // them.
        image.SetData(LzwRows(lzw, h, row_bytes, progress, [&bitmap, row_bytes](Integer y, Byte* out) {
          std::copy_n(bitmap.GetScanLine(y), row_bytes, out);
        }));
        dict.Add("Filter", PdfName("LZWDecode"));
        break;
      // No Filter entry is added here: its absence tells a reader that the bytes are uncompressed.
      default: image.SetData(BilevelRowBytes(bitmap, progress)); break;
    }
    dict.Add("ColorSpace", PdfName("DeviceGray"));
    dict.Add("BitsPerComponent", PdfNumber(1));
    return;
  }
  const char* space = "DeviceRGB";
  switch (p.fPDF_Compression) {
    case ioPDF_LZW:
      image.SetData(LzwRows(lzw, h, size_t(w) * 3, progress,
                            [&bitmap](Integer y, Byte* out) { RgbRow(bitmap, y, out); }));
      dict.Add("Filter", PdfName("LZWDecode"));
      break;
    case ioPDF_JPEG:
      image.SetData(JpegPageData(bitmap, p, progress));
      dict.Add("Filter", PdfName("DCTDecode"));
      // The colour space must match the number of components in the JPEG data, and gray data has
      // one.
      if (p.fJPEG_ColorSpace == ioJPEG_GRAYLEV) space = "DeviceGray";
      break;
    case ioPDF_RLE:
      // Run length was asked for, and colour rows take it as well as bilevel ones do.
      image.SetData(RunLength(RgbRows(bitmap, progress)));
      run_length_filter();
      break;
    default: image.SetData(RgbRows(bitmap, progress)); break;  // the fax codings are for 1-bit images
  }
  dict.Add("ColorSpace", PdfName(space));
  dict.Add("BitsPerComponent", PdfNumber(8));
}

}  // namespace

void AddPdfPage(TPdfDocument& Handle, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress) {
  const Integer w = Bitmap.Width(), h = Bitmap.Height();
  if (w <= 0 || h <= 0) return Progress.Fail("PDF: the image is empty");
  const bool bilevel = Bitmap.PixelFormat() == px1g;
  // CodeImage knows two layouts, 1-bit rows and 24-bit pixels, and treats whatever is not px1g as
  // the second.
  if (!bilevel && Bitmap.PixelFormat() != px24RGB) return Progress.Fail("PDF: only 1-bit and 24-bit images become pages");
  const Integer pw = IOParams.fPDF_PaperWidth, ph = IOParams.fPDF_PaperHeight;
  const TPaperFit fit = FitToPaper(w, h, pw, ph);
  if (fit.Width <= 0) return Progress.Fail(Format("PDF: a paper of %d x %d points holds no page", pw, ph));
  // Set before CodeImage, which passes these parameters on to the JPEG coder.
  IOParams.fBitsPerSample = bilevel ? 1 : 8;
  IOParams.fSamplesPerPixel = bilevel ? 1 : 3;

  auto image = std::make_unique<TPxPDFStreamObject>();
  CodeImage(*image, Bitmap, IOParams, Progress);
  // CodeImage returns nothing; the abort flag alone tells that its data is incomplete.
  if (Progress.Aborted()) return;
  TPxPDFDictionaryObject& dict = image->Dict();
  // The dictionary is written in the order of its entries, so these two are inserted ahead of
  // those CodeImage has added.
  dict.Insert(0, "Type", PdfName("XObject"));
  dict.Insert(1, "Subtype", PdfName("Image"));
  dict.Add("Width", PdfNumber(w));
  dict.Add("Height", PdfNumber(h));
  // Long documents keep only their small objects in memory.
  if (!image->FlushToCache())
    return Progress.Fail("PDF: the page's data could not be kept in a temporary file (is the disk full?)");

  AddPdfObject(Handle, *image);
  // The image joins Images only at the end, hence the + 1: the first page draws lm1. The same name
  // must stand in the content stream and in XObjects, and be unique in the document because the
  // pages share one Resources object.
  const Integer k = Integer(Handle.Images.size()) + 1;
  const std::string name = "lm" + std::to_string(k);
  // The matrix stretches the unit square of the image to the fitted size. PDF counts y from the
  // bottom, so the offset puts the image at the top left: on paper 792 high, a height of 400 gives
  // 392.
  const std::string placement =
      Format("q\n%d 0 0 %d 0 %d cm\n/%s Do\nQ", fit.Width, fit.Height, ph - fit.Height, name.c_str());
  auto content = TPxPDFStreamObject::CreateCopy(placement.data(), Int64(placement.size()));
  AddPdfObject(Handle, *content);
  Handle.XObjects->Add(name, PdfRef(*image));

  auto page = std::make_unique<TPxPDFDictionaryObject>();
  page->Add("Type", PdfName("Page"));
  page->Add("Resources", PdfRef(*Handle.Resources));
  page->Add("MediaBox", PdfArray({0, 0, Double(pw), Double(ph)}));
  page->Add("Contents", PdfRef(*content));
  AddPdfObject(Handle, *page);

  // Moving a unique_ptr leaves the object at its address, so references taken to it above stay
  // valid.
  Handle.Images.push_back(std::move(image));
  Handle.Contents.push_back(std::move(content));
  Handle.Pages.push_back(std::move(page));
}
