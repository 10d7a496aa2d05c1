/*
 * Converts one row of pixels between colour forms, by the image's ICC profile where possible and
 * by fixed formulas otherwise. ConvertScanlineColors tries ConvertThroughProfile first; a false
 * answer there sends the row to the formulas, which use blue-green-red as the hub: ToBgr brings a
 * form in, FromBgr takes it out, and a pair without BGR runs both over a temporary row. Forms that
 * have a container pixel format and no routine here go to the image layer's row converter.
 * InstallColorManagement hooks these routines into the global settings, where ActiveColorConverter
 * looks for them.
 */
#include "imagebase/cms/cms_convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imagebase/cms/cms_builtin_cmyk.h"
#include "imagebase/cms/cms_formats.h"
#include "imagebase/cms/icc.h"
#include "imagebase/params/params.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/pixel_convert.h"

namespace {

// The profile that describes the rows: the input profile, unless only a default exists
// (or the input one is unusable). Nothing is created here.
TPxICC* SourceProfile(TIOParamsVals& p) {
  // The result may be nullptr: with no default profile the input pointer is returned as it is, set
  // or not.
  if (!p.fDefaultICCProfile || (p.fInputICCProfile && p.fInputICCProfile->IsValid()))
    return p.fInputICCProfile.get();
  return p.fDefaultICCProfile.get();
}

// False means the caller must use the formulas.
bool ConvertThroughProfile(const void* in, TPxColorSpace in_cs, void* out, TPxColorSpace out_cs, Integer width,
                           TIOParamsVals* params) {
  if (!PxGlobalSettings().EnableCMS || !params) return false;
  TPxICC* source = SourceProfile(*params);
  // A profile already marked as applied is passed over, so pixels converted once are not converted
  // again. CheckTransform rejects a profile for another kind of data, such as a CMYK profile on an
  // RGB row.
  if (!source || !source->IsValid() || source->IsApplied() || !source->CheckTransform(in_cs)) return false;
  TPxICC& output = params->OutputICCProfile();
  // This changes params: an unusable output profile becomes sRGB and stays so for the following
  // rows.
  if (!output.IsValid()) output.Assign_sRGBProfile();
  return output.IsValid() && source->Transform(&output, in_cs, out_cs, 0, 0, in, out, width);
}

void SwapRedBlue(const Byte* s, Byte* d, Integer w) {
  for (Integer x = 0; x < w; ++x, s += 3, d += 3) {
    // Red is saved before d[0] is written, so the swap also works when s and d are the same row.
    const Byte r = s[0];
    d[1] = s[1];
    d[0] = s[2];
    d[2] = r;
  }
}

void Cmyk6ToBgr(const Byte* s, Byte* d, Integer w) {
  // Six-byte pixels carry ink amounts; the container's CMYK is 255 minus the ink. The
  // caller's row stays as it is: the inverted pixels go through a small buffer.
  constexpr Integer kChunk = 512;
  Byte cmyk[kChunk * 4];
  for (Integer done = 0; done < w; done += kChunk) {
    // A row of 1200 pixels goes through as 512, 512 and 176.
    const Integer n = std::min(kChunk, w - done);
    const Byte* p = s + size_t(done) * 6;
    // Only the first four bytes of each pixel are read; the step of six skips the other two. Ink 0
    // becomes 255, and ink 255 becomes 0.
    for (Integer i = 0; i < n; ++i, p += 6)
      for (int ch = 0; ch < 4; ++ch) cmyk[i * 4 + ch] = Byte(~p[ch]);
    CmykRowToRgb(cmyk, d + size_t(done) * 3, n, nullptr);
  }
}

void Rgb48SwappedToBgr(const Byte* s, Byte* d, Integer w) {
  // Each sample's bytes are swapped: its first byte is its high byte.
  for (Integer x = 0; x < w; ++x, s += 6, d += 3) {
    // Only high bytes are kept, so a sample is cut, not rounded: bytes 12 FF (hex) give 12.
    d[0] = s[4];
    d[1] = s[2];
    d[2] = s[0];
  }
}

// The chroma part of each channel for all 256 byte values, centred on 128, which adds nothing.
// Pixels then need only look-ups and additions.
struct YCbCrTables {
  double r_cr[256], g_cb[256], g_cr[256], b_cb[256];
  YCbCrTables() {
    for (int v = 0; v < 256; ++v) {
      r_cr[v] = 1.402 * (v - 128);
      g_cb[v] = 0.34414 * (v - 128);
      g_cr[v] = 0.71414 * (v - 128);
      b_cb[v] = 1.772 * (v - 128);
    }
  }
};

// The limits are tested before the cast because converting a double outside Byte's range is
// undefined. Fractions are dropped: 240.9 gives 240.
inline Byte TruncClamp(double v) { return v <= 0 ? 0 : v >= 255 ? 255 : Byte(v); }

void YCbCrToBgr(const Byte* s, Byte* d, Integer w) {
  static const YCbCrTables t;
  for (Integer x = 0; x < w; ++x, s += 3, d += 3) {
    const double y = s[0];
    // With Y 100, Cb 128 and Cr 228, red is 100 + 140.2, stored as 240, and green is 100 - 71.414,
    // stored as 28; blue stays 100.
    d[2] = TruncClamp(y + t.r_cr[s[2]]);
    d[1] = TruncClamp(y - t.g_cb[s[1]] - t.g_cr[s[2]]);
    d[0] = TruncClamp(y + t.b_cb[s[1]]);
  }
}

// Container forms convert through the image layer's row converters.
bool ConvertContainerRows(const Byte* s, TPxColorSpace in_cs, Byte* d, TPxColorSpace out_cs, Integer w) {
  const TPxPixelFormat from = PixelFormatOfColorSpace(in_cs), to = PixelFormatOfColorSpace(out_cs);
  // RGB, CMYK6, RGB48_SE and YCbCr have no container format, so they need their own case in the
  // callers' switches.
  if (from == pxnull || to == pxnull) return false;
  TPxRowConverter converter(from, to);
  if (!converter.Valid()) return false;
  converter.Convert(s, d, w);
  return true;
}

bool ToBgr(const Byte* s, TPxColorSpace in_cs, Byte* d, Integer w) {
  switch (in_cs) {
    case pxcmsBGR: std::memcpy(d, s, size_t(w) * 3); return true;
    case pxcmsRGB: SwapRedBlue(s, d, w); return true;
    case pxcmsCMYK: CmykRowToRgb(s, d, w, nullptr); return true;
    case pxcmsCMYK6: Cmyk6ToBgr(s, d, w); return true;
    case pxcmsRGB48_SE: Rgb48SwappedToBgr(s, d, w); return true;
    case pxcmsYCBCR: YCbCrToBgr(s, d, w); return true;
    // Lab, Gray8 and RGB48 arrive here. A false result means that d was not written.
    default: return ConvertContainerRows(s, in_cs, d, pxcmsBGR, w);
  }
}

bool FromBgr(const Byte* s, Byte* d, TPxColorSpace out_cs, Integer w) {
  switch (out_cs) {
    case pxcmsBGR: std::memcpy(d, s, size_t(w) * 3); return true;
    case pxcmsRGB: SwapRedBlue(s, d, w); return true;
    case pxcmsCMYK: BgrRowToCmyk(s, d, w); return true;
    default: return ConvertContainerRows(s, pxcmsBGR, d, out_cs, w);
  }
}

}  // namespace

void ConvertScanlineColors(void* InputScanline, TPxColorSpace InputColorSpace, void* OutputScanline,
                           TPxColorSpace OutputColorSpace, Integer ImageWidth, TIOParamsVals* IOParams) {
  if (ImageWidth <= 0 || !InputScanline || !OutputScanline) return;
  if (ConvertThroughProfile(InputScanline, InputColorSpace, OutputScanline, OutputColorSpace, ImageWidth, IOParams))
    return;
  const Byte* in = static_cast<const Byte*>(InputScanline);
  Byte* out = static_cast<Byte*>(OutputScanline);
  if (InputColorSpace == OutputColorSpace) {
    // memmove, because the two pointers may name the same row or overlapping ones. An unknown form
    // has 0 bytes per pixel, so nothing is copied.
    std::memmove(out, in, size_t(ImageWidth) * size_t(ColorSpaceBytesPerPixel(InputColorSpace)));
    return;
  }
  if (OutputColorSpace == pxcmsBGR) {
    ToBgr(in, InputColorSpace, out, ImageWidth);
    return;
  }
  if (InputColorSpace == pxcmsBGR) {
    FromBgr(in, out, OutputColorSpace, ImageWidth);
    return;
  }
  std::vector<Byte> bgr(size_t(ImageWidth) * 3);
  // FromBgr runs only after a successful ToBgr; otherwise the output row keeps its old content.
  // Gray8 to CMYK, for example, takes both steps.
  if (ToBgr(in, InputColorSpace, bgr.data(), ImageWidth)) FromBgr(bgr.data(), out, OutputColorSpace, ImageWidth);
}

TPxConvertColorFunction ActiveColorConverter() {
  const TPxConvertColorFunction installed = PxGlobalSettings().ConvertColorFunction;
  return installed ? installed : ConvertScanlineColors;
}

void InstallColorManagement() {
  TPxGlobalSettings& s = PxGlobalSettings();
  s.ConvertColorFunction = ConvertScanlineColors;
  // The wrapper passes nullptr for the weights, which makes CmykRowToRgb overwrite the destination
  // instead of blending into it.
  s.CmykRowToBgr = [](const Byte* cmyk, Byte* bgr, Integer count) { CmykRowToRgb(cmyk, bgr, count, nullptr); };
  s.BgrRowToCmyk = BgrRowToCmyk;
}
