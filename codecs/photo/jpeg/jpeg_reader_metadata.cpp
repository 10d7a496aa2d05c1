#include <utility>

#include "codecs/photo/exif/exif_block.h"
#include "codecs/photo/jpeg/jpeg_reader.h"
#include "codecs/photo/xmp/xmp_block.h"
#include "imagebase/params/params.h"
#include "platform/pximage/orientation.h"

namespace {

// EXIF resolution in dots per inch; 0 when the value is not usable.
Integer ExifDpi(Double resolution, Integer unit) {
  const Double dpi = unit == 3 ? resolution * 2.54 : resolution;
  return dpi >= 1 && dpi < 2147483647.0 ? Integer(Trunc(dpi)) : 0;
}

}  // namespace

void ApplyExifResolution(bool HasJfifResolution, Double ExifX, Double ExifY, Integer ExifUnit, Integer& DpiX,
                         Integer& DpiY) {
  if (HasJfifResolution) return;
  const Integer x = ExifDpi(ExifX, ExifUnit), y = ExifDpi(ExifY, ExifUnit);
  if (x && y) DpiX = x, DpiY = y;
}

void ReadJpegMetadata(TPxBitmap& Bitmap, TIOParamsVals& IOParams, bool HasJfifResolution) {
  TPxMarkerList& markers = IOParams.JPEG_MarkerList();
  bool iptc = false, exif = false, xmp = false;
  const Integer dpi_x = IOParams.DpiX(), dpi_y = IOParams.DpiY();
  for (Integer i = 0; i < markers.Count(); ++i) {
    const Byte type = markers.GetMarkerType(i);
    const Byte* data = markers.GetMarkerData(i);
    const Integer length = markers.GetMarkerLength(i);
    if (type == JPEG_APP13 && !iptc) {
      iptc = IOParams.IPTC_Info().LoadFromStandardBuffer(data, length);
    } else if (type == JPEG_APP1) {
      if (!exif) exif = DecodeExifBlock(data, length, IOParams);
      if (!xmp && IsXmpBlock(data, length)) xmp = DecodeXmpBlock(data, length, IOParams);
    }
  }
  // Decoding EXIF writes the resolution through the EXIF setters. The fields are written
  // directly so that the EXIF values (in their own unit) stay as read.
  // The EXIF decoder hands the resolutions over per inch already, while the unit field
  // keeps the file's unit: converting centimetres again would make 72 DPI into 182.
  constexpr Integer kPerInch = 2;
  Integer x = dpi_x, y = dpi_y;
  if (exif)
    ApplyExifResolution(HasJfifResolution, IOParams.EXIF_XResolution(), IOParams.EXIF_YResolution(), kPerInch, x,
                        y);
  IOParams.fDpiX = x;
  IOParams.fDpiY = y;
  if (IOParams.JPEG_EnableAdjustOrientation()) {
    const Integer orientation = IOParams.EXIF_Orientation();
    PxApplyExifOrientation(Bitmap, orientation);
    IOParams.SetEXIF_Orientation(1);
    // The sizes keep describing the image as it now stands.
    if (orientation >= 5 && orientation <= 8) {
      std::swap(IOParams.fWidth, IOParams.fHeight);
      std::swap(IOParams.fOriginalWidth, IOParams.fOriginalHeight);
    }
  }
}
