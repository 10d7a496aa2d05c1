/*
 * Picks the library's scale denominator for a wanted size and turns the JFIF density into whole
 * dots per inch.
 */
#include "codecs/photo/jpeg/jpeg_reader.h"

int JpegScaleDenominator(TIOJPEGScale Scale, Integer ImageWidth, Integer ImageHeight, Integer WantedWidth,
                         Integer WantedHeight) {
  switch (Scale) {
    case ioJPEG_HALF: return 2;
    case ioJPEG_QUARTER: return 4;
    case ioJPEG_EIGHTH: return 8;
    case ioJPEG_AUTOCALC:
      if (WantedWidth <= 0 || WantedHeight <= 0) return 1;
      // Tries 8, 4, then 2: for 4000 x 3000 and a wanted 800 x 600, 500 x 375 is too small and
      // 1000 x 750 answers 4.
      for (int n = 3; n > 0; --n)
        if ((ImageWidth >> n) >= WantedWidth && (ImageHeight >> n) >= WantedHeight) return 1 << n;
      return 1;
    default: return 1;
  }
}

bool JfifResolution(const jpeg_decompress_struct& Info, Integer& DpiX, Integer& DpiY) {
  if (!Info.saw_JFIF_marker || Info.X_density == 0 || Info.Y_density == 0) return false;
  switch (Info.density_unit) {
    case 1:
      DpiX = Info.X_density;
      DpiY = Info.Y_density;
      return true;
    case 2:  // dots per centimetre
      // 118 per centimetre is 299.72 and becomes 299.
      DpiX = Integer(Trunc(Info.X_density * 2.54));
      DpiY = Integer(Trunc(Info.Y_density * 2.54));
      return true;
    default:
      return false;
  }
}
