/*
 * Encodes a bitmap as a JPEG stream through one libjpeg compression object. EncodeJpeg brings the
 * pixels to 24 bits, attaches the destination, lets SetUp turn the parameters into library
 * settings, starts compression, writes the markers and then feeds the rows. The library needs that
 * order: settings are fixed before jpeg_start_compress, and markers go between it and the first
 * row. The row loops stop once Progress reports an abort.
 */
#include "codecs/photo/jpeg/jpeg_writer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "codecs/photo/jpeg/icc_chunks.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "codecs/photo/jpeg/jpeg_dest.h"
#include "codecs/photo/jpeg/jpeg_error.h"
#include "codecs/photo/jpeg/jpeg_progress.h"
#include "imagebase/cms/cms_convert.h"
#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/global_settings.h"

namespace {

// Rows handed to the library per call when they come straight from the container.
constexpr int kDirectBatch = 16;

struct TJpegWriteSpace {
  int Components;
  J_COLOR_SPACE Input;  // what the rows handed over are
  J_COLOR_SPACE File;   // what the file stores
};

TJpegWriteSpace WriteSpaceOf(TIOJPEGColorspace space) {
  // Colour rows go over blue first, straight from the container; the library reorders.
  switch (space) {
    case ioJPEG_GRAYLEV: return {3, JCS_EXT_BGR, JCS_GRAYSCALE};
    case ioJPEG_YCbCr: return {3, JCS_EXT_BGR, JCS_YCbCr};
    case ioJPEG_CMYK: return {4, JCS_CMYK, JCS_CMYK};
    case ioJPEG_YCbCrK: return {4, JCS_CMYK, JCS_YCCK};
    default: return {3, JCS_EXT_BGR, JCS_RGB};
  }
}

// Zero means no resolution was given. The clamp keeps the value inside the 16-bit field and off
// zero: 0 with a fallback of 96 gives 96, 70000 gives 65535, and -5 gives 1.
UINT16 DensityField(Integer dpi, Integer fallback) {
  const Integer v = dpi == 0 ? fallback : dpi;
  return UINT16(std::clamp<Integer>(v, 1, 65535));
}

// One compression object with everything it holds; destroyed however the writer ends.
class TJpegCompression {
 public:
  explicit TJpegCompression(const TProgressRec& progress) {
    // The error manager has to be in place before jpeg_create_compress, which already reports its
    // errors through it.
    info.err = SetupJpegErrorManager(errors, progress);
    JpegGuarded(errors, [&] { jpeg_create_compress(&info); });
    created = true;
  }
  ~TJpegCompression() {
    // Runs before the members go, so errors and dest, which info refers to, still exist while the
    // library releases its memory.
    if (created) jpeg_destroy_compress(&info);
  }
  TJpegCompression(const TJpegCompression&) = delete;
  TJpegCompression& operator=(const TJpegCompression&) = delete;

  jpeg_compress_struct info{};
  TJpegErrorManager errors;
  TJpegStreamDest dest;
  bool created = false;
};

// Needs in_color_space already set, because jpeg_set_defaults reads it. The defaults come first
// since they overwrite the other fields, and jpeg_set_colorspace comes before the sampling factors
// since it resets them.
void SetUp(jpeg_compress_struct& info, const TJpegWriteSpace& space, const TIOParamsVals& p) {
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, space.File);
  info.density_unit = 1;
  info.X_density = DensityField(p.DpiX(), PxGlobalSettings().DefaultDPIX);
  info.Y_density = DensityField(p.DpiY(), PxGlobalSettings().DefaultDPIY);
  info.dct_method = p.JPEG_DCTMethod() <= ioJPEG_FLOAT ? J_DCT_METHOD(p.JPEG_DCTMethod()) : JDCT_ISLOW;
  info.optimize_coding = p.JPEG_OptimalHuffman() ? TRUE : FALSE;
  info.smoothing_factor = std::clamp<Integer>(p.JPEG_Smooth(), 0, 100);
  // TRUE holds the quantization steps to 255, so that the tables stay within baseline JPEG even at
  // very low quality.
  jpeg_set_quality(&info, p.JPEG_Quality(), TRUE);
  if (space.File == JCS_YCbCr) {
    static constexpr int kLuma[][2] = {{2, 1}, {2, 2}, {1, 1}};  // medium, high, none
    // Picks the row of kLuma; a value above ioJPEG_NONE falls back to medium. With chroma fixed at
    // 1x1, row {2, 2} stores one chroma sample for each 2x2 block of pixels, and {1, 1} one for
    // every pixel.
    const int s = p.JPEG_CromaSubsampling() <= ioJPEG_NONE ? p.JPEG_CromaSubsampling() : ioJPEG_MEDIUM;
    info.comp_info[0].h_samp_factor = kLuma[s][0];
    info.comp_info[0].v_samp_factor = kLuma[s][1];
    for (int c = 1; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  }
  // The library's CMYK set-up writes only the Adobe marker; readers that look for the
  // resolution want the JFIF header too.
  if (space.File == JCS_CMYK) info.write_JFIF_header = TRUE;
  // The scan script is built from the component count and file colour space, so both must be final
  // by now.
  if (p.JPEG_Progressive()) jpeg_simple_progression(&info);
}

void WriteMarkers(jpeg_compress_struct& info, TPxMarkerList& markers) {
  // Sorting puts ICC chunks in sequence before they are written; this reorders the caller's list
  // itself.
  markers.Sort();
  for (Integer i = 0; i < markers.Count(); ++i) {
    const Byte type = markers.GetMarkerType(i);
    // The library writes its own Adobe marker when the colour space needs one.
    if (type == JPEG_APP14) continue;
    jpeg_write_marker(&info, type, markers.GetMarkerData(i), markers.GetMarkerLength(i));
  }
}

}  // namespace

void WriteJpegIccMarkers(TIOParamsVals& IOParams) {
  const TPxICC& icc = IOParams.InputICCProfile();
  WriteIccChunks(IOParams.JPEG_MarkerList(), icc.Raw(), size_t(icc.RawLength()));
}

void EncodeJpeg(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                const TJpegEncodeOptions& Options) {
  std::unique_ptr<TPxBitmap> converted;
  TPxBitmap* image = &Bitmap;
  if (Bitmap.PixelFormat() != px24RGB) {
    // The conversion works on a copy, so the caller's bitmap keeps its pixel format.
    converted = std::make_unique<TPxBitmap>(Bitmap);
    converted->SetPixelFormat(px24RGB);
    image = converted.get();
  }
  const Integer width = image->Width(), height = image->Height();
  if (width <= 0 || height <= 0 || image->PixelFormat() != px24RGB) {
    Progress.Fail("JPEG: there is no image to write");
    return;
  }

  TJpegCompression c(Progress);
  jpeg_compress_struct& info = c.info;
  AttachJpegStreamDest(&info, c.dest, Stream, Progress);
  if (Progress.Aborted()) return;

  const TJpegWriteSpace space = WriteSpaceOf(IOParams.JPEG_ColorSpace());
  // Size, component count and input colour space are the fields the library expects from its
  // caller before any defaults are set.
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = space.Components;
  info.in_color_space = space.Input;
  JpegGuarded(c.errors, [&] { SetUp(info, space, IOParams); });
  JpegGuarded(c.errors, [&] { jpeg_start_compress(&info, TRUE); });

  if (IOParams.fInputICCProfile && IOParams.fInputICCProfile->IsValid() && !IOParams.fInputICCProfile->IsApplied())
    WriteJpegIccMarkers(IOParams);
  TPxMarkerList& markers = IOParams.JPEG_MarkerList();
  JpegGuarded(c.errors, [&] { WriteMarkers(info, markers); });

  TJpegProgress steps(Progress, height);

  if (space.Input == JCS_CMYK) {
    std::vector<Byte> cmyk(size_t(width) * 4);
    JSAMPROW row = cmyk.data();
    const TPxConvertColorFunction convert = ActiveColorConverter();
    while (!Progress.Aborted() && Integer(info.next_scanline) < height) {
      // The library does not turn BGR into CMYK, so each row goes through the active colour
      // converter into a buffer of four bytes per pixel.
      convert(image->GetScanLine(Integer(info.next_scanline)), pxcmsBGR, cmyk.data(), pxcmsCMYK, width, nullptr);
      // Flips all four inks, so 0 becomes 255 and 230 becomes 25.
      if (Options.InvertCMYK)
        for (Byte& b : cmyk) b = Byte(255 - b);
      const Integer n = Integer(JpegGuarded(c.errors, [&] { return jpeg_write_scanlines(&info, &row, 1); }));
      // Without this, a call that takes no row would leave next_scanline unchanged and the loop
      // would never end.
      if (n == 0) break;
      steps.Add(n);
    }
  } else {
    JSAMPROW rows[kDirectBatch];
    while (!Progress.Aborted() && Integer(info.next_scanline) < height) {
      // Starting from the library's own counter means that rows a call did not take are offered
      // again. For 40 rows the batches are 16, 16 and 8.
      const Integer first = Integer(info.next_scanline);
      const int n = std::min(kDirectBatch, height - first);
      for (int i = 0; i < n; ++i) rows[i] = image->GetScanLine(first + i);
      const Integer done = Integer(JpegGuarded(c.errors, [&] { return jpeg_write_scanlines(&info, rows, JDIMENSION(n)); }));
      if (done == 0) break;
      steps.Add(done);
    }
  }

  // The library accepts a finish only after every row has been written, so an aborted run skips it
  // and leaves the clean-up to the destructor of c.
  if (!Progress.Aborted()) JpegGuarded(c.errors, [&] { jpeg_finish_compress(&info); });
}
