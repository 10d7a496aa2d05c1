/*
 * Writes a bitmap in one of the binary forms P4, P5 or P6. FormOf chooses the form from the
 * parameters and the pixel format, and the form then settles the source format, magic, maximum and
 * row size. EncodePxm converts a copy where the source format differs, writes the header, and
 * recodes one row at a time into a single buffer. On a failed write or an abort it stops, and what
 * has been written stays in the stream.
 */
#include <string>
#include <vector>

#include "codecs/common/empty_image.h"
#include "codecs/common/row_progress.h"
#include "codecs/more/pnm/pnm.h"
#include "imagebase/cms/cms_convert.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/pixel_convert.h"

namespace {

// The order matters: EncodePxm uses these values as indexes into kMagic and kMaxval.
enum class TPnmForm { kBits, kGray8, kRgb16From24, kRgb16, kRgb8 };

// The first match wins. A 1-bit bitmap is written as P4 whatever the parameters say, and a 48-bit
// one keeps its 16-bit samples unless 1-bit or 8-bit gray is asked for. What matches nothing ends
// as 8-bit colour.
TPnmForm FormOf(const TIOParamsVals& p, TPxPixelFormat pf) {
  if ((p.BitsPerSample() == 1 && p.SamplesPerPixel() == 1) || pf == px1g) return TPnmForm::kBits;
  if (p.BitsPerSample() == 8 && p.SamplesPerPixel() == 1) return TPnmForm::kGray8;
  if (p.BitsPerSample() == 16 && p.SamplesPerPixel() == 3 && pf == px24RGB) return TPnmForm::kRgb16From24;
  if (pf == px48RGB) return TPnmForm::kRgb16;
  return TPnmForm::kRgb8;
}

// One comment gives "P6 \n# note\n640 480 255\n". A maximum of 0 is left out, as P4 has none. The
// raster begins right after the final line feed.
std::string HeaderText(const char* magic, const TStringList& comments, int width, int height,
                       int maxval) {
  std::string text = std::string(magic) + " ";
  for (const std::string& line : comments) text += "\n# " + line + "\n";
  text += std::to_string(width) + " " + std::to_string(height);
  if (maxval > 0) text += " " + std::to_string(maxval);
  return text + "\n";
}

// The form each row is written in, from the pixel format the form needs.
TPxPixelFormat SourceFormatOf(TPnmForm form) {
  switch (form) {
    case TPnmForm::kBits: return px1g;
    case TPnmForm::kRgb16: return px48RGB;
    default: return px24RGB;
  }
}

}  // namespace

void EncodePxm(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress) {
  if (RefuseEmptyImage(Bitmap, Progress, "PNM")) return;
  const TPnmForm form = FormOf(IOParams, Bitmap.PixelFormat());
  // A picture in another pixel format is written from a converted copy; the caller's
  // bitmap stays as it is.
  const TPxPixelFormat needed = SourceFormatOf(form);
  // Declared at this level because source may point to it until the last row is written.
  TPxBitmap copy;
  const TPxBitmap* source = &Bitmap;
  if (Bitmap.PixelFormat() != needed) {
    if (!PxConvertBitmap(Bitmap, copy, needed)) {
      Progress.Abort();
      return;
    }
    source = &copy;
  }
  const int w = source->Width();
  const int h = source->Height();
  static const char* const kMagic[] = {"P4", "P5", "P6", "P6", "P6"};
  static const int kMaxval[] = {0, 255, 65535, 65535, 255};
  const std::string header = HeaderText(kMagic[int(form)], IOParams.PXM_Comments(), w, h, kMaxval[int(form)]);
  if (!SafeStreamWrite(Stream, Progress, header.data(), Int64(header.size()))) return;

  // For a width of 10 the forms take 2, 10, 30 and 60 bytes.
  const size_t row_bytes = form == TPnmForm::kBits    ? (size_t(w) + 7) / 8
                           : form == TPnmForm::kGray8 ? size_t(w)
                           : form == TPnmForm::kRgb8  ? size_t(w) * 3
                                                      : size_t(w) * 6;
  std::vector<Byte> out(row_bytes);
  const TPxGlobalSettings& settings = PxGlobalSettings();
  // An installed conversion function takes precedence over the built-in one.
  const TPxConvertColorFunction to_gray =
      settings.ConvertColorFunction ? settings.ConvertColorFunction : ConvertScanlineColors;
  TRowProgress progress(Progress, h);
  for (int y = 0; y < h; ++y) {
    const Byte* line = source->GetScanLine(y);
    switch (form) {
      case TPnmForm::kBits:
        // The file has 1 for black, the bitmap 1 for white. Unused bits at the row's end are
        // flipped too.
        for (size_t i = 0; i < row_bytes; ++i) out[i] = Byte(~line[i]);
        break;
      case TPnmForm::kGray8:
        to_gray(const_cast<Byte*>(line), pxcmsBGR, out.data(), pxcmsGray8, w, &IOParams);
        break;
      case TPnmForm::kRgb16From24:
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c) {
            // Pixels are stored blue first, so 2 - c picks red for c = 0. Doubling the byte maps
            // 255 to exactly 65535.
            const Byte v = line[3 * x + 2 - c];
            out[6 * size_t(x) + 2 * size_t(c)] = v;  // v x 257, most significant byte first
            out[6 * size_t(x) + 2 * size_t(c) + 1] = v;
          }
        break;
      case TPnmForm::kRgb16: {
        const Word* px = reinterpret_cast<const Word*>(line);
        // The words already run red, green, blue, so they are only split, high byte first.
        for (size_t i = 0; i < size_t(w) * 3; ++i) {
          out[2 * i] = Byte(px[i] >> 8);
          out[2 * i + 1] = Byte(px[i]);
        }
        break;
      }
      case TPnmForm::kRgb8:
        for (int x = 0; x < w; ++x) {
          // Swaps blue, green, red into the file's red, green, blue.
          out[3 * size_t(x)] = line[3 * x + 2];
          out[3 * size_t(x) + 1] = line[3 * x + 1];
          out[3 * size_t(x) + 2] = line[3 * x];
        }
        break;
    }
    if (!SafeStreamWrite(Stream, Progress, out.data(), Int64(row_bytes))) return;
    // Reported once the row is in the stream, so an abort leaves whole rows behind.
    progress.Done(y + 1);
    if (progress.Aborted()) return;
  }
}
