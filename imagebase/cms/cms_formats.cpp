/*
 * Answers layout questions about row forms from one constant table. Each lookup goes through Info,
 * which turns a value outside the table into nullptr and so into a neutral answer: 0, an empty
 * string or pxnull.
 */
#include "imagebase/cms/cms_formats.h"

#include <lcms2.h>

namespace {

struct FormInfo {
  int bytes;
  uint32_t engine;
  const char* signature;
  TPxPixelFormat container;
};

// The row's position is the form's enumeration value, so a new form must be added at the same
// place in both.
constexpr FormInfo kForms[] = {
    {3, TYPE_RGB_8, "RGB ", pxnull},                                              // pxcmsRGB
    {3, TYPE_BGR_8, "RGB ", px24RGB},                                             // pxcmsBGR
    {4, TYPE_CMYK_8_REV, "CMYK", pxCMYK},                                         // pxcmsCMYK
    {6, COLORSPACE_SH(PT_CMYK) | CHANNELS_SH(4) | BYTES_SH(1) | EXTRA_SH(2), "CMYK", pxnull},  // pxcmsCMYK6
    {3, TYPE_Lab_8, "Lab ", pxCIELab},                                            // pxcmsCIELab
    {1, TYPE_GRAY_8, "GRAY", px8g},                                               // pxcmsGray8
    {6, TYPE_RGB_16, "RGB ", px48RGB},                                            // pxcmsRGB48
    {6, TYPE_RGB_16_SE, "RGB ", pxnull},                                          // pxcmsRGB48_SE
    {3, COLORSPACE_SH(PT_YCbCr) | CHANNELS_SH(3) | BYTES_SH(1), "YCbr", pxnull},  // pxcmsYCBCR
};

const FormInfo* Info(int cs) {
  return cs >= 0 && cs < int(sizeof kForms / sizeof kForms[0]) ? &kForms[cs] : nullptr;
}

}  // namespace

int ColorSpaceBytesPerPixel(int cs) { return Info(cs) ? Info(cs)->bytes : 0; }
uint32_t EngineFormatOf(int cs) { return Info(cs) ? Info(cs)->engine : 0; }
const char* IccSignatureOf(int cs) { return Info(cs) ? Info(cs)->signature : ""; }
TPxPixelFormat PixelFormatOfColorSpace(int cs) { return Info(cs) ? Info(cs)->container : pxnull; }

int ColorSpaceOfPixelFormat(TPxPixelFormat pf) {
  // Without this test pxnull would match the RGB row, whose container is pxnull, and return 0
  // instead of -1.
  if (pf == pxnull) return -1;
  for (int cs = 0; cs < int(sizeof kForms / sizeof kForms[0]); ++cs)
    if (kForms[cs].container == pf) return cs;
  return -1;
}

void FlipLabSign(uint8_t* row, int width) {
  for (int x = 0; x < width; ++x, row += 3) {
    // Signed 0 becomes 128 and signed -1 (FF) becomes 127. A second call restores the row.
    row[1] ^= 0x80;
    row[2] ^= 0x80;
  }
}
