#include <algorithm>
#include <vector>

#include "codecs/photo/jpeg/jpeg_error.h"
#include "codecs/photo/jpeg/jpeg_progress.h"
#include "codecs/photo/jpeg/jpeg_reader.h"
#include "imagebase/cms/cms_convert.h"
#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"

namespace {

// Rows handed to the library per call when they go straight into the container: several at
// once spare the library the extra copy of its upsampled row pairs.
constexpr int kDirectBatch = 16;

// Whether the library's rows are the container's own, so they can land in place.
bool RowsLandInPlace(const TJpegRowTarget& t) {
  switch (t.Bitmap->PixelFormat()) {
    case px8g: return t.Rows == JCS_GRAYSCALE;
    case px24RGB: return (t.Rows == JCS_EXT_BGR && !t.ColorManaged) || t.Rows == JCS_YCbCr || t.Rows == JCS_RGB;
    case pxCMYK: return t.Rows == JCS_CMYK;
    default: return false;
  }
}


}  // namespace

Integer ReadJpegRows(jpeg_decompress_struct& Info, TJpegErrorManager& Errors, const TJpegRowTarget& Target,
                     Integer MaxRows, TProgressRec& Progress) {
  TPxBitmap& bitmap = *Target.Bitmap;
  const Integer height = Integer(Info.output_height), width = Integer(Info.output_width);
  TJpegProgress steps(Progress, height);
  Integer rows = 0;
  auto more = [&] { return !Progress.Aborted() && Integer(Info.output_scanline) < height && rows < MaxRows; };

  if (RowsLandInPlace(Target)) {
    JSAMPROW lines[kDirectBatch];
    while (more()) {
      const int want = std::min({kDirectBatch, MaxRows - rows, height - Integer(Info.output_scanline)});
      int n = 0;
      for (; n < want; ++n)
        if (!(lines[n] = bitmap.GetScanLine(rows + n))) break;
      if (n == 0) break;
      const Integer got = Integer(JpegGuarded(Errors, [&] { return jpeg_read_scanlines(&Info, lines, JDIMENSION(n)); }));
      if (got == 0) break;
      // The container keeps CMYK as the standalone files' inverted samples.
      if (Target.InvertCMYK && Target.Rows == JCS_CMYK)
        for (Integer i = 0; i < got; ++i) std::for_each(lines[i], lines[i] + size_t(width) * 4, [](Byte& b) { b = Byte(255 - b); });
      rows += got;
      steps.Add(got);
    }
    return rows;
  }

  std::vector<Byte> line(size_t(width) * 4);
  JSAMPROW line_ptr = line.data();
  const TPxConvertColorFunction convert = ActiveColorConverter();
  while (more()) {
    Byte* scan = bitmap.GetScanLine(rows);
    if (!scan) break;
    const Integer got = Integer(JpegGuarded(Errors, [&] { return jpeg_read_scanlines(&Info, &line_ptr, 1); }));
    if (got == 0) break;
    if (Target.Rows == JCS_CMYK) {
      if (Progress.Aborted()) break;
      if (Target.InvertCMYK)
        for (Byte& b : line) b = Byte(255 - b);
      convert(line.data(), pxcmsCMYK, scan, pxcmsBGR, width, Target.IOParams);
    } else {
      convert(line.data(), pxcmsBGR, scan, pxcmsBGR, width, Target.IOParams);
    }
    rows += got;
    steps.Add(got);
  }
  return rows;
}
