// What the PostScript and PDF tests share: pictures with flat areas, edges and noise, pages
// rendered by ghostscript and poppler at one pixel per point, and what qpdf and pdfinfo say
// of a document.
#pragma once

#include <functional>
#include <string>

#include "tests/codecs/more/codec_harness.h"
#include "tests/support/full_disk_stream.h"

namespace bwtest {

inline std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// pdfinfo's report on a PDF file, text in UTF-8; with a range of pages, one size line for
// each ("Page    2 size") instead of the one "Page size".
inline std::string PdfInfo(const std::string& file, int first = 0, int last = 0) {
  const std::string range = first > 0 ? "-f " + std::to_string(first) + " -l " + std::to_string(last) + " " : "";
  return Run("pdfinfo -enc UTF-8 " + range + Quote(file), true).out;
}

// The value a pdfinfo report gives for key ("Pages", "Page size"), "(none)" without one.
inline std::string PdfInfoField(const std::string& report, const std::string& key) {
  const std::string line = key + ":";
  size_t at = 0;
  if (report.compare(0, line.size(), line) != 0) {
    at = report.find("\n" + line);
    if (at == std::string::npos) return "(none)";
    ++at;
  }
  const size_t start = report.find_first_not_of(' ', at + line.size());
  if (start == std::string::npos) return "";
  return report.substr(start, report.find('\n', start) - start);
}

// qpdf checks a PDF file: no error and nothing it warns of.
inline testing::AssertionResult QpdfFindsNoFault(const std::string& file) {
  const CommandResult check = Run("qpdf --check " + Quote(file), true);
  if (check.exit_code != 0 || check.out.find("WARNING") != std::string::npos)
    return testing::AssertionFailure() << "qpdf --check answers " << check.exit_code << ":\n" << check.out;
  return testing::AssertionSuccess();
}

// 24-bit: a gradient, a flat block (long runs) and a noisy band (no runs).
inline TPxBitmap ColourPicture(int w, int h) {
  TPxBitmap b(w, h, px24RGB);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    TRGB* row = reinterpret_cast<TRGB*>(b.GetScanLine(y));
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      if (x < w / 3) row[x] = TRGB{Byte(40), Byte(200), Byte(90)};
      else if (y < h / 2) row[x] = TRGB{Byte(x * 255 / w), Byte(y * 255 / h), Byte(255 - x * 255 / w)};
      else row[x] = TRGB{Byte(seed >> 24), Byte(seed >> 16), Byte(seed >> 8)};
    }
  }
  return b;
}

// 1-bit: diagonal stripes, a border and an all-white band, width not a multiple of 8.
inline TPxBitmap BilevelPicture(int w, int h) {
  TPxBitmap b(w, h, px1g);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (y > h * 2 / 3 || (((x + 2 * y) / 3) % 2 == 0 && x != 0 && y != 0))
        b.GetScanLine(y)[x >> 3] |= Byte(0x80 >> (x & 7));
  return b;
}

// Page n of a PDF as 8-bit RGB at 72 dots per inch, by poppler or by ghostscript. Poppler
// filters an image drawn at its own size or twice it, so its page is drawn four times as
// large and every fourth pixel, from the middle of each block, is kept.
inline bool RenderPdfPage(const std::string& pdf, int page, bool ghostscript, const TempDir& dir, PnmImage& out) {
  const std::string n = std::to_string(page);
  const std::string ppm = dir.file("page" + n + (ghostscript ? "gs" : "pp") + ".ppm");
  const std::string cmd =
      ghostscript ? "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -dFirstPage=" + n + " -dLastPage=" + n +
                        " -o " + Quote(ppm) + " " + Quote(pdf)
                  : "pdftoppm -q -r 288 -aa no -aaVector no -f " + n + " -l " + n + " -singlefile " + Quote(pdf) +
                        " " + Quote(ppm.substr(0, ppm.size() - 4));
  if (!ToolRgb(cmd, ppm, out)) return false;
  if (ghostscript) return true;
  PnmImage large = out;
  out.width = large.width / 4;
  out.height = large.height / 4;
  out.samples.resize(size_t(out.width) * size_t(out.height) * 3);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int c = 0; c < 3; ++c) out.at(x, y, c) = large.at(4 * x + 2, 4 * y + 2, c);
  return true;
}

// A PostScript document's first page as 8-bit RGB on a w x h point medium at 72 dots per inch.
inline bool RenderPostScript(const std::string& ps, int w, int h, const TempDir& dir, PnmImage& out) {
  const std::string ppm = dir.file("ps.ppm");
  return ToolRgb("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -dFIXEDMEDIA -dDEVICEWIDTHPOINTS=" +
                     std::to_string(w) + " -dDEVICEHEIGHTPOINTS=" + std::to_string(h) + " -dFirstPage=1 -dLastPage=1 -o " +
                     Quote(ppm) + " " + Quote(ps),
                 ppm, out);
}

// Writes a document into outputs that take every byte and into outputs that take only the
// first bytes, stopping at each of the distances Before its end (larger than the document:
// nothing at all): only the whole one may end without the abort flag and its reason.
inline void ExpectShortOutputsFail(const std::function<void(TStream&, TProgressRec&)>& Write,
                                   std::initializer_list<Int64> Before) {
  TMemoryStream whole_stream;
  ProgressProbe whole_progress;
  Write(whole_stream, whole_progress.rec);
  ASSERT_FALSE(whole_progress.Aborted());
  const Int64 whole = whole_stream.Size();
  std::vector<Int64> rooms{whole, whole / 2};
  for (Int64 before : Before) rooms.push_back(std::max<Int64>(0, whole - before));
  for (Int64 room : rooms) {
    TFullDiskStream s(room);
    TFailureReason reason;
    ProgressProbe progress;
    progress.rec.Reason = &reason;
    Write(s, progress.rec);
    EXPECT_EQ(progress.Aborted(), room < whole) << room << " of " << whole;
    EXPECT_EQ(reason.Text(), room < whole ? kShortWriteReason : "") << room << " of " << whole;
  }
}

}  // namespace bwtest
