#include "codecs/photo/tiff/tiff_pixels.h"

#include <algorithm>

#include "codecs/common/decode_budget.h"
#include "codecs/photo/tiff/tiff_layouts.h"
#include "codecs/photo/tiff/tiff_page.h"
#include "codecs/photo/tiff/tiff_row_decoder.h"
#include "codecs/photo/tiff/tiff_tags.h"
#include "imagebase/params/params.h"
#include "platform/core/text.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/orientation.h"

namespace {

// Pages are refused past these sizes: the container, and the work of decoding tiles wider
// or taller than the page, stay bounded whatever a directory claims.
constexpr Int64 kLargestPage = (Int64(1) << 30) - (Int64(1) << 20);
// Strip and tile data must be able to expand to the page (no compression here but fax
// expands more than about 1:1400).
constexpr Int64 kMostExpansion = 2048;

Int64 PageBytes(Integer width, Integer height, TPxPixelFormat pf) {
  const Int64 row = PixelFormatRowLen(pf, width);
  if (row < 0 || height <= 0 || row > kLargestPage || height > kLargestPage) return INT64_MAX / 2;
  return row * height;
}

// The strip or tile data the stream can actually supply to the page.
Int64 AvailableData(const TTiffPage& page) {
  const Int64 size = page.Vars.Stream->Size();
  const TTiffBlockGrid& g = page.Grid;
  Int64 total = 0;
  for (Integer b = g.First; b < g.End() && total < size; ++b)
    for (Integer p = 0; p < g.Planes; ++p) {
      const Int64 start = g.Offset(b, p) + page.Vars.StreamBase;
      if (start >= size) continue;
      const Int64 count = g.Count(b, p);
      total += count <= 0 ? size - start : std::min(count, size - start);
    }
  return std::min(total, size);
}

// Whether decoding the page stays within bounds: the rows decoded (tiles may be wider and
// taller than the page) and, for large pages, the data that must fill them.
bool PlausiblePage(const TTiffPage& page, Int64 bitmap_bytes) {
  const TTIFFVars& v = page.Vars;
  const TTiffBlockGrid& g = page.Grid;
  const long double samples = (long double)g.BlockWidth * (g.Planes > 1 ? 1 : v.SamplesPerPixel);
  const long double row_bytes = (samples * v.BitsPerSample + 7) / 8;
  const Int64 rows = std::min<Int64>(g.BlockHeight, v.ImageHeight);
  const Int64 blocks = g.Single ? 1 : std::min<Int64>(g.PerPlane, g.Across * g.Down);
  const long double work = row_bytes * rows * blocks * g.Planes;
  if (bitmap_bytes > kLargestPage || work > 2.0L * kLargestPage) return false;
  const Int64 decoded = std::max(bitmap_bytes, Int64(work));
  // A fax row the same as the one above codes in a bit: only the bounds above hold for fax.
  if (IsTiffFaxCompression(v.Compression)) return true;
  return FitsDecodeBudget(decoded, AvailableData(page), kMostExpansion);
}

// The mask follows the image when the page is turned upright.
void TurnMask(TPxMask& mask, Integer orientation) {
  TPxBitmap grey;
  if (!grey.Allocate(mask.Width(), mask.Height(), px8g)) return;
  for (Integer y = 0; y < mask.Height(); ++y)
    std::copy_n(mask.GetScanLine(y), mask.Width(), grey.GetScanLine(y));
  if (!PxApplyExifOrientation(grey, orientation)) return;
  mask.AllocateBits(grey.Width(), grey.Height());
  for (Integer y = 0; y < grey.Height(); ++y)
    std::copy_n(grey.GetScanLine(y), grey.Width(), mask.GetScanLine(y));
}

// The container's access mode is writing while the page fills it.
class TWriteAccess {
 public:
  explicit TWriteAccess(TPxBitmap& b) : b_(b), saved_(b.Access()) { b_.SetAccess({pxdWrite}); }
  ~TWriteAccess() { b_.SetAccess(saved_); }
  TWriteAccess(const TWriteAccess&) = delete;
  TWriteAccess& operator=(const TWriteAccess&) = delete;

 private:
  TPxBitmap& b_;
  TSet<TPxDataAccess> saved_;
};

// The mask is sized to the page only once the page is known to be decodable.
struct TMaskRequest {
  std::unique_ptr<TPxMask>* Mask = nullptr;  // nullptr when alpha is ignored
  TPxMask* Prepare(Integer width, Integer height) const {
    if (!Mask) return nullptr;
    if (!*Mask) *Mask = std::make_unique<TPxMask>();
    (*Mask)->AllocateBits(width, height, 255);
    return Mask->get();
  }
};

void DecodeRows(TTIFFVars& v, TPxBitmap& bitmap, const TMaskRequest& mask_request, Boolean IsThumbnail,
                TProgressRec& Progress) {
  TIOParamsVals& params = *v.RefParams;
  if (IsThumbnail && (v.ImageWidth > kTiffLargestThumbnail || v.ImageHeight > kTiffLargestThumbnail)) {
    Progress.Fail(Format("TIFF: a thumbnail of %d x %d is larger than any thumbnail", v.ImageWidth, v.ImageHeight));
    return;
  }
  TTiffPage page(v, bitmap, nullptr, Progress);
  page.IsThumbnail = IsThumbnail;
  if (v.Compression == cmpOldJpeg || (v.JPEGInterchangeFormat != 0 && v.Compression != cmpLzw)) {
    if (v.JPEGProc < 2) {
      if (const std::string refusal = TiffOldJpegPageRefusal(v); !refusal.empty()) {
        Progress.Fail(refusal);
        return;
      }
      // These pages carry no alpha; a mask asked for stays fully opaque.
      if (v.ImageWidth > 0 && v.ImageHeight > 0) v.AlphaChannel = mask_request.Prepare(v.ImageWidth, v.ImageHeight);
      DecodeTiffOldJpeg(page);
      return;
    }
  }
  if (v.ImageWidth <= 0 || v.ImageHeight <= 0) {
    Progress.Fail(Format("TIFF: the dimensions (%d x %d) are impossible", v.ImageWidth, v.ImageHeight));
    return;
  }
  if (v.BitsPerSample == 1 && v.SamplesPerPixel == 1 && v.PhotometricInterpretation == 2) {
    v.PhotometricInterpretation = 1;
    params.SetTIFF_PhotometInterpret(ioTIFF_BLACKISZERO);
  }

  // A page this reader has no conversion for fails rather than showing an empty picture.
  const bool jpeg = v.Compression == cmpJpeg;
  if (!jpeg) {
    page.Layout = ChooseTiffLayout(v);
    const bool fax_fits = !IsTiffFaxCompression(v.Compression) || (v.BitsPerSample == 1 && v.SamplesPerPixel == 1);
    if (page.Layout == TTiffLayout::None || !TiffRowCompressionKnown(v.Compression) || !fax_fits ||
        (v.PlanarConfiguration == 2 && (v.BitsPerSample == 1 || v.BitsPerSample == 12) && v.SamplesPerPixel > 1)) {
      Progress.Fail(Format("TIFF: pages of compression %d, photometric interpretation %d, %d samples of %d bits "
                           "cannot be read",
                           int(v.Compression), int(v.PhotometricInterpretation), int(v.SamplesPerPixel),
                           int(v.BitsPerSample)));
      return;
    }
  }

  const TPxPixelFormat format = ChooseTiffPixelFormat(v, params.IsNativePixelFormat);
  if (!MakeTiffBlockGrid(v, params.TIFF_GetTile(), v.ImageWidth, v.ImageHeight, page.Grid)) {
    Progress.Fail("TIFF: the page lists no strips or tiles that cover it");
    return;
  }
  if (!PlausiblePage(page, PageBytes(v.ImageWidth, v.ImageHeight, format))) {
    Progress.Fail(ExceedsFileReason("TIFF", v.ImageWidth, v.ImageHeight));
    return;
  }
  if (!bitmap.Allocate(v.ImageWidth, v.ImageHeight, format)) {
    Progress.Fail(NoMemoryReason("TIFF", v.ImageWidth, v.ImageHeight));
    return;
  }
  if (IsThumbnail) bitmap.Fill(0);
  TPxMask* mask = mask_request.Prepare(v.ImageWidth, v.ImageHeight);
  page.Mask = mask;
  v.AlphaChannel = mask;
  v.IgnoreAlpha = mask == nullptr;
  if (format == px8p) {
    const Integer n = std::min<Integer>(params.ColorMapCount(), 256);
    for (Integer i = 0; i < n; ++i) bitmap.SetPalette(i, params.ColorMap()[i]);
    bitmap.SetPaletteUsed(n);
  }

  const TTiffBlockGrid& g = page.Grid;
  Progress.val = 0;
  const Int64 rows = g.Single ? std::min<Int64>(g.BlockHeight, v.ImageHeight) : g.Across * v.ImageHeight;
  Progress.per1 = rows > 0 ? 100.0 / Double(rows) : 0;
  Progress.per2 = g.End() > g.First ? 100.0 / Double(g.End() - g.First) : 0;

  if (jpeg) {
    DecodeTiffJpegBlocks(page);
  } else {
    page.Converter = std::make_unique<TTiffRowConverter>(v, page.Layout, format, mask != nullptr);
    DecodeTiffBlocks(page);
  }
}

}  // namespace

void DecodeTiffPixels(TTIFFVars& Vars, TPxBitmap* Bitmap, std::unique_ptr<TPxMask>& AlphaMask, Boolean Preview,
                      Boolean IgnoreAlpha, Boolean IsThumbnail, TProgressRec& Progress) {
  TIOParamsVals& params = *Vars.RefParams;
  if (Vars.Compression == cmpLzw) {
    Vars.LZWDecompFunc = params.TIFF_LZWDecompFunc() ? params.TIFF_LZWDecompFunc() : PxGlobalSettings().DefTIFF_LZWDECOMPFUNC;
    if (!Vars.LZWDecompFunc) {
      Progress.Fail("TIFF: no LZW decoder is installed");
      return;
    }
  }
  if (Preview || !Bitmap) return;

  // A mask is produced for pages with alpha, and always filled when the caller gave one.
  Vars.IgnoreAlpha = IgnoreAlpha;
  TMaskRequest mask_request;
  if (!IgnoreAlpha && (AlphaMask || TiffPageHasAlpha(Vars))) mask_request.Mask = &AlphaMask;
  {
    TWriteAccess access(*Bitmap);
    DecodeRows(Vars, *Bitmap, mask_request, IsThumbnail, Progress);
  }
  TPxMask* mask = Vars.AlphaChannel;

  if (params.TIFF_EnableAdjustOrientation() && Vars.Orientation > 1 && Vars.Orientation <= 8 && !Bitmap->IsEmpty()) {
    PxApplyExifOrientation(*Bitmap, Vars.Orientation);
    if (mask) TurnMask(*mask, Vars.Orientation);
    // The orientation stated is the page's as it now lies, as after a JPEG turned upright:
    // a save of the page stating the old one would have every viewer turn it once more.
    params.SetTIFF_Orientation(1);
  }
}
