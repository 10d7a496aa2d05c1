/*
 * Builds a PostScript document in a seekable stream, one page per image. The header is written
 * first, and the handle notes where its page-count line and the next page belong. Each page is
 * coded in memory into a TPageData, written at the noted position and counted in the header; only
 * then does the handle move on, so a failed page is simply written over. The trailer goes to the
 * last noted position, which is why the calls must run in the order begin, add, end on one stream.
 */
#include <string>
#include <vector>

#include "codecs/common/empty_image.h"
#include "codecs/common/row_progress.h"
#include "codecs/more/postscript/ascii85.h"
#include "codecs/more/postscript/page_data.h"
#include "codecs/more/postscript/paper_fit.h"
#include "codecs/more/postscript/postscript.h"
#include "codecs/more/postscript/run_length.h"
#include "platform/core/datetime.h"
#include "platform/core/text.h"

namespace {

// Positions in the document are computed from the length of text built here, so the two line-end
// bytes must be part of the string and reach the stream unchanged.
void Line(std::string& out, std::string_view text) {
  out += text;
  out += "\r\n";
}

// A comment's text on one line: a line break in a title would end the comment and hand the
// rest of the title to the interpreter.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// The names are English whatever the locale, which keeps the document 7-bit clean as its
// header says it is.
std::string CreationDate() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const TDateTime now = Now();
  int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(now, year, month, day);
  DecodeTime(now, hour, minute, second, msec);
  // DayOfWeek is used as counting from 1 for Sunday and the month as counting from 1, while both
  // tables start at 0.
  return Format("%s %s %02d %02d:%02d:%02d %04d", kDays[DayOfWeek(now) - 1], kMonths[month - 1], day, hour,
                minute, second, year);
}

// The count is padded to a fixed width so that the line can be rewritten in place.
std::string PagesLine(Integer pages) { return Format("%%%%Pages: %-6d\r\n", pages); }

bool Put(TStream& stream, TProgressRec& progress, const std::string& text) {
  return SafeStreamWrite(stream, progress, text.data(), Int64(text.size()));
}

// What goes between the matrix line and the end of the page's data.
struct TPageData {
  std::string SourceLines;  // before the data-length comment
  std::string Operator;     // "image" or "colorimage"
  std::string Text;         // ASCII85 text with its line breaks and end markers
  Int64 Count = 0;          // the ASCII85 characters of the groups
};

// A K of -1 tells the decoder the data is Group 4, a positive K that it mixes one- and
// two-dimensional Group 3 rows. With EndOfBlock false the decoder stops after the given number of
// rows, so width and height must be those of the coded image.
std::string FaxSourceLine(Integer width, Integer height, bool group4) {
  return Format("currentfile /ASCII85Decode filter << /K %d /BlackIs1 true /Columns %d /Rows %d /EndOfLine false "
                "/Uncompressed true /EncodedByteAlign false /EndOfBlock false >> /CCITTFaxDecode filter",
                group4 ? -1 : 1, width, height);
}

TPageData BilevelPage(const TPxBitmap& bitmap, TIOPSCompression compression, TProgressRec& progress) {
  TPageData page;
  page.Operator = "image";
  std::vector<Byte> coded;
  if (compression == ioPS_RLE) {
    const std::vector<Byte> rows = BilevelRowBytes(bitmap, progress);
    // The whole image is one block with a single end byte, so a run may carry on from one row into
    // the next.
    PackBitsEncode(rows.data(), Int64(rows.size()), coded);
    Line(page.SourceLines, "currentfile /ASCII85Decode filter /RunLengthDecode filter");
  } else {
    // JPEG has no 1-bit form: such a page takes the two-dimensional Group 3 coding that a
    // PDF page of the same image gets.
    const bool group4 = compression == ioPS_G4FAX;
    coded = FaxCodedRows(bitmap, group4, progress);
    Line(page.SourceLines, FaxSourceLine(bitmap.Width(), bitmap.Height(), group4));
  }
  Ascii85Encode(coded.data(), Int64(coded.size()), page.Text, page.Count);
  return page;
}

// Gives a JPEG page one data source for all components, and any other page three sources, one per
// colour. If the JPEG writer fails, the text built here comes from no data; AddPostScriptPage sees
// the abort flag and drops it.
TPageData ColourPage(TPxBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress) {
  TPageData page;
  page.Operator = "colorimage";
  if (params.fPS_Compression == ioPS_JPEG) {
    const std::vector<Byte> jpeg = JpegPageData(bitmap, params, progress);
    Line(page.SourceLines, "currentfile /ASCII85Decode filter << >> /DCTDecode filter");
    // "false" announces a single source with interleaved components, followed by their number. Any
    // setting but gray means 3, because JpegPageData replaces every choice other than gray and RGB
    // with YCbCr.
    Line(page.SourceLines, params.fJPEG_ColorSpace == ioJPEG_GRAYLEV ? "false 1" : "false 3");
    Ascii85Encode(jpeg.data(), Int64(jpeg.size()), page.Text, page.Count);
    return page;
  }
  const Integer w = bitmap.Width();
  // Each string holds exactly one row of one colour, so one readstring call fetches a full row.
  for (const char* name : {"rstr", "gstr", "bstr"}) Line(page.SourceLines, Format("/%s %d string def", name, w));
  for (const char* name : {"rstr", "gstr", "bstr"})
    Line(page.SourceLines,
         Format("{currentfile /ASCII85Decode filter /RunLengthDecode filter %s readstring pop}", name));
  // "true" announces a separate source for each of the three components; the interpreter calls
  // them in turn, red, green, blue, for every row.
  Line(page.SourceLines, "true 3");
  std::vector<Byte> samples(static_cast<size_t>(w)), coded;
  TRowProgress rows(progress, bitmap.Height());
  for (Integer y = 0; y < bitmap.Height(); ++y) {
    const Byte* bgr = bitmap.GetScanLine(y);
    // Red, green, then blue, each gathered straight from the row's blue-green-red pixels.
    for (int c = 2; c >= 0; --c) {
      for (Integer x = 0; x < w; ++x) samples[size_t(x)] = bgr[size_t(x) * 3 + size_t(c)];
      // The procedures above open new filters on each call, so every colour of every row must be a
      // block of its own, with its own run-length end byte and "~>". Coding several rows together
      // would break the reading after the first.
      coded.clear();
      PackBitsEncode(samples.data(), w, coded);
      Ascii85Encode(coded.data(), Int64(coded.size()), page.Text, page.Count);
    }
    rows.Done(y + 1);
  }
  return page;
}

}  // namespace

std::unique_ptr<TPostScriptDocument> BeginPostScript(TStream& Stream, TIOParamsVals& IOParams,
                                                     TProgressRec& Progress) {
  auto doc = std::make_unique<TPostScriptDocument>();
  std::string head;
  Line(head, "%!PS-Adobe-3.0");
  Line(head, "%%Creator: PxImage");
  Line(head, "%%Title: " + OneLine(IOParams.fPS_Title));
  Line(head, "%%CreationDate: " + CreationDate());
  Line(head, "%%DocumentData: Clean7Bit");
  Line(head, "%%LanguageLevel: 2");
  const Int64 start = Stream.Position();
  // Taken before the count line is appended, so it is the offset of that line's first byte; adding
  // the start position allows for a document that does not begin at 0.
  doc->PagesLine = start + Int64(head.size());
  head += PagesLine(0);
  Line(head, Format("%%%%BoundingBox: 0 0 %d %d", IOParams.fPS_PaperWidth - 1, IOParams.fPS_PaperHeight - 1));
  Line(head, "%%EndComments");
  if (!Put(Stream, Progress, head)) return nullptr;
  doc->PagePosition = start + Int64(head.size());
  return doc;
}

// Checks the image and paper, codes the pixels, and touches the stream only when the data is
// complete. The caller's IOParams come back with the bits and samples per pixel of this page.
void AddPostScriptPage(TPostScriptDocument& Handle, TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams,
                       TProgressRec& Progress) {
  const Integer w = Bitmap.Width(), h = Bitmap.Height();
  if (w <= 0 || h <= 0) return Progress.Fail("PostScript: the image is empty");
  const bool bilevel = Bitmap.PixelFormat() == px1g;
  if (!bilevel && Bitmap.PixelFormat() != px24RGB)
    return Progress.Fail("PostScript: only 1-bit and 24-bit images become pages");
  const Integer pw = IOParams.fPS_PaperWidth, ph = IOParams.fPS_PaperHeight;
  const TPaperFit fit = FitToPaper(w, h, pw, ph);
  if (fit.Width <= 0) return Progress.Fail(Format("PostScript: a paper of %d x %d points holds no page", pw, ph));
  IOParams.fBitsPerSample = bilevel ? 1 : 8;
  IOParams.fSamplesPerPixel = bilevel ? 1 : 3;

  const TPageData data = bilevel ? BilevelPage(Bitmap, IOParams.fPS_Compression, Progress)
                                 : ColourPage(Bitmap, IOParams, Progress);
  // Nothing has been written yet, so the document is still as the previous page left it.
  if (Progress.Aborted()) return;

  const Integer n = Handle.Pages + 1;
  std::string head;
  Line(head, Format("%%%%Page: %d %d", n, n));
  // Moves the origin to the paper's top edge; the negative height in the next line then makes y
  // grow downwards. On paper 800 points high with a fitted height of 300, the image runs from y =
  // 800 down to y = 500, its first row on top.
  Line(head, Format("0 %d translate", ph));
  Line(head, Format("%d -%d scale", fit.Width, fit.Height));
  Line(head, Format("%d %d %d", w, h, IOParams.fBitsPerSample));
  Line(head, Format("[ %d 0 0 %d 0 0 ]", w, h));
  head += data.SourceLines;
  Line(head, Format("%%%%BeginData:      %lld ASCII Bytes", (long long)data.Count));
  Line(head, data.Operator);
  std::string tail;
  Line(tail, "%%EndData");
  // showpage also resets the coordinate system, so the next page's translate and scale start
  // afresh.
  Line(tail, "showpage");

  if (Stream.Seek(Handle.PagePosition, soBeginning) != Handle.PagePosition)
    return Progress.Fail("PostScript: the document cannot be positioned for its next page");
  // A short write returns with the handle unchanged, so the next page or the trailer starts at
  // this same position.
  if (!Put(Stream, Progress, head) || !Put(Stream, Progress, data.Text) || !Put(Stream, Progress, tail)) return;
  const Int64 end = Stream.Position();
  Stream.Seek(Handle.PagesLine, soBeginning);
  // The header's count is raised only once the page is whole. The end was saved beforehand,
  // because this write moves the stream position back into the header.
  if (!Put(Stream, Progress, PagesLine(n))) return;
  Stream.Seek(end, soBeginning);
  Handle.Pages = n;
  Handle.PagePosition = end;
}

// Takes ownership of the handle, so the document is closed for further pages even when the trailer
// cannot be written.
void EndPostScript(std::unique_ptr<TPostScriptDocument> Handle, TStream& Stream, TProgressRec& Progress) {
  if (!Handle) return;
  Stream.Seek(Handle->PagePosition, soBeginning);
  std::string trailer;
  Line(trailer, "%%Trailer");
  Line(trailer, "%%EOF");
  if (!Put(Stream, Progress, trailer)) return;
  // A page that failed half way left its start behind the trailer.
  const Int64 end = Stream.Position();
  // The size is set only when something lies beyond the trailer, so a stream that cannot be
  // resized still takes a document that needs no cutting.
  if (Stream.Size() > end) {
    try {
      Stream.SetSize(end);
    } catch (const std::exception&) {
      Progress.Fail("PostScript: the rest of a failed page could not be cut off the document");
    }
  }
}

void EncodePostScript(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress) {
  // Refused before the document's header is written.
  if (RefuseEmptyImage(Bitmap, Progress, "PostScript")) return;
  std::unique_ptr<TPostScriptDocument> doc = BeginPostScript(Stream, IOParams, Progress);
  if (!doc) return;
  AddPostScriptPage(*doc, Stream, Bitmap, IOParams, Progress);
  // A failed page ends the job without a trailer; the handle is freed on return.
  if (Progress.Aborted()) return;
  EndPostScript(std::move(doc), Stream, Progress);
}
