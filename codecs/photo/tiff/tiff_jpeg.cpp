#include <algorithm>
#include <cstring>

#include "codecs/common/decode_budget.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "codecs/photo/jpeg/jpeg_budget.h"
#include "codecs/photo/tiff/tiff_page.h"
#include "imagebase/params/params.h"
#include "platform/core/text.h"

namespace {

constexpr Int64 kLargestJpegPixels = Int64(1) << 28;

// The size a JPEG stream claims, from its header alone.
bool JpegSize(TStream& data, TStream* tables, Integer& width, Integer& height) {
  TIOParamsVals probe;
  TPxBitmap none;
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  const Int64 at = data.Position();
  DecodeJpeg(data, none, probe, progress,
             {.Tables = tables, .Preview = true, .ReadMetadata = false, .ReleaseICC = false, .ReadICC = false});
  data.SetPosition(at);
  if (tables) tables->SetPosition(0);
  width = probe.Width();
  height = probe.Height();
  return !aborting && width > 0 && height > 0;
}

// A JPEG stream embedded in the page may not claim more than the room it is decoded into.
bool JpegFits(TStream& data, TStream* tables, Int64 max_width, Int64 max_height) {
  Integer w = 0, h = 0;
  return JpegSize(data, tables, w, h) && w <= max_width && h <= max_height && Int64(w) * h <= kLargestJpegPixels;
}

// Rows of a decoded block placed into the page at column x, row y, clipped to the page.
void PlaceBlock(TTiffPage& page, TPxBitmap& block, Integer x, Integer y, Integer rows) {
  if (block.PixelFormat() != page.Bitmap.PixelFormat()) block.SetPixelFormat(page.Bitmap.PixelFormat());
  if (block.PixelFormat() != page.Bitmap.PixelFormat()) return;
  const Integer bpp = page.Bitmap.BitCount() / 8;
  const Integer visible = std::min(block.Width(), page.Width() - x);
  const Integer height = std::min({block.Height(), rows, page.Height() - y});
  if (visible <= 0 || bpp <= 0) return;
  for (Integer r = 0; r < height; ++r)
    std::memcpy(page.Bitmap.GetScanLine(y + r) + size_t(x) * size_t(bpp), block.GetScanLine(r),
                size_t(visible) * size_t(bpp));
}

void SwapRedBlue(TPxBitmap& b) {
  if (b.PixelFormat() != px24RGB) return;
  for (Integer y = 0; y < b.Height(); ++y) {
    Byte* p = b.GetScanLine(y);
    for (Integer x = 0; x < b.Width(); ++x, p += 3) std::swap(p[0], p[2]);
  }
}

}  // namespace

void DecodeTiffJpegBlocks(TTiffPage& Page) {
  const TTIFFVars& v = Page.Vars;
  const TTiffBlockGrid& g = Page.Grid;
  if (g.Planes > 1) {
    Page.Progress.Fail("TIFF: JPEG pages stored plane by plane cannot be read");
    return;
  }
  // The JPEG reader works on parameters of its own: the page's parameters keep what the
  // directory said, and only the colour profile is shared.
  TIOParamsVals jpeg_params;
  jpeg_params.IsNativePixelFormat = v.RefParams->IsNativePixelFormat;
  if (v.RefParams->fInputICCProfile && v.RefParams->fInputICCProfile->IsValid())
    jpeg_params.InputICCProfile().Assign(v.RefParams->fInputICCProfile.get());
  // An RGB page's JPEG data holds red, green and blue as they are, whether its component
  // ids say RGB or leave the library to guess YCbCr: the components are taken unconverted.
  const bool raw_rgb = !v.JPEGTables.empty() && v.PhotometricInterpretation == 2;
  const bool single = g.End() - g.First == 1;
  Integer reported = -1;

  for (Integer block = g.First; block < g.End() && !Page.Progress.Aborted(); ++block) {
    const Integer x = g.X(block), y = g.Y(block);
    if (x >= Page.Width() || y >= Page.Height()) continue;
    const std::vector<Byte> data = Page.ReadData(g.Offset(block, 0), g.Count(block, 0));
    TPxMemStream strip(data.data(), Int64(data.size()));
    TPxMemStream tables_stream(v.JPEGTables.data(), Int64(v.JPEGTables.size()));
    TStream* tables = v.JPEGTables.empty() ? nullptr : &tables_stream;
    if (!JpegFits(strip, tables, Int64(g.BlockWidth), Int64(g.BlockHeight))) {
      Page.Progress.Fail(Format("TIFF: the JPEG data of %s %d is damaged or larger than the %s",
                                g.Tiled ? "tile" : "strip", block, g.Tiled ? "tile" : "strip"));
      return;
    }
    TProgressRec quiet;
    quiet.Aborting = Page.Progress.Aborting;
    quiet.Reason = Page.Progress.Reason;
    TProgressRec& progress = single ? Page.Progress : quiet;
    if (!single) {
      const Integer per = Integer((block - g.First + 1) * Page.Progress.per2);
      if (per != reported) Page.Progress.Report(reported = per);
    }
    TPxBitmap decoded;
    DecodeJpeg(strip, decoded, jpeg_params, progress,
               {.Tables = tables,
                .RawComponents = raw_rgb,
                .ReadMetadata = false,
                .InvertCMYK = true,
                .ReleaseICC = false,
                .NativePixelFormat = jpeg_params.IsNativePixelFormat});
    if (Page.Progress.Aborted()) return;
    if (raw_rgb) SwapRedBlue(decoded);
    PlaceBlock(Page, decoded, x, y, Integer(std::min<Int64>(g.BlockHeight, Page.Height() - y)));
  }
}

std::string TiffOldJpegPageRefusal(const TTIFFVars& v) {
  if (v.ImageWidth <= 0 || v.ImageHeight <= 0) return {};  // refused as impossible where decoded
  const Int64 pixels = Int64(v.ImageWidth) * v.ImageHeight;
  if (pixels > kLargestJpegPixels) return Format("TIFF: no room for a JPEG page of %d x %d", v.ImageWidth, v.ImageHeight);
  // The container's three bytes a pixel and the mask's one, from whatever the file holds.
  if (!FitsDecodeBudget(pixels * 4, v.Stream->Size(), kJpegExpansion))
    return ExceedsFileReason("TIFF", v.ImageWidth, v.ImageHeight);
  return {};
}

void DecodeTiffOldJpeg(TTiffPage& Page) {
  const TTIFFVars& v = Page.Vars;
  TIOParamsVals jpeg_params;
  TStream& stream = *v.Stream;
  const Int64 size = stream.Size();

  if (!v.StripByteCounts.empty() && !v.StripOffsets.empty()) {
    const Integer rows_per_strip = std::max(v.RowsPerStrip, 1);
    if (v.ImageWidth <= 0 || v.ImageHeight <= 0 || Int64(v.ImageWidth) * v.ImageHeight > kLargestJpegPixels ||
        !Page.Bitmap.Allocate(v.ImageWidth, v.ImageHeight, px24RGB)) {
      Page.Progress.Fail(Format("TIFF: no room for a JPEG page of %d x %d", v.ImageWidth, v.ImageHeight));
      return;
    }
    // Every strip is decoded as the page's JPEG header followed by the strip; strips after
    // the first lack the scan header that opens the first, so it is put in front of them.
    const std::vector<Byte> header =
        Page.ReadData(v.JPEGInterchangeFormat, std::max<Int64>(v.JPEGInterchangeFormatLength, 1));
    const std::vector<Byte> first_head = Page.ReadData(v.StripOffsets[0], 4);
    std::vector<Byte> scan_header;
    if (first_head.size() == 4) {
      const Int64 length = (Int64(first_head[2]) << 8 | first_head[3]) + 2;
      scan_header = Page.ReadData(v.StripOffsets[0], length);
    }
    const size_t strips = v.StripOffsets.size();
    for (size_t s = 0; s < strips && !Page.Progress.Aborted(); ++s) {
      const Int64 y = Int64(rows_per_strip) * Int64(s);
      if (y >= v.ImageHeight) break;
      std::vector<Byte> jpeg = header;
      if (s > 0) jpeg.insert(jpeg.end(), scan_header.begin(), scan_header.end());
      const Int64 count = s < v.StripByteCounts.size() ? Int64(v.StripByteCounts[s]) : 0;
      const std::vector<Byte> own = count > 0 ? Page.ReadData(v.StripOffsets[s], count) : std::vector<Byte>{};
      jpeg.insert(jpeg.end(), own.begin(), own.end());
      TPxMemStream in(jpeg.data(), Int64(jpeg.size()));
      if (!JpegFits(in, nullptr, Int64(v.ImageWidth) + 16, Int64(v.ImageHeight) + 16)) continue;
      TAbortFlag strip_abort{false};
      TProgressRec progress;
      if (strips == 1) {
        progress.fOnProgress = Page.Progress.fOnProgress;
        progress.Sender = Page.Progress.Sender;
      }
      progress.Aborting = &strip_abort;
      TPxBitmap decoded;
      const Integer rows = DecodeJpeg(in, decoded, jpeg_params, progress,
                                      {.ReadMetadata = false, .ReadICC = false, .MaxRows = rows_per_strip});
      // A strip that delivered most of its rows counts as read.
      if (strip_abort && rows <= rows_per_strip / 2)
        Page.Progress.Fail(Format("TIFF: the JPEG data of strip %d is damaged", int(s)));
      PlaceBlock(Page, decoded, 0, Integer(y), rows_per_strip);
      Page.Progress.Report(Integer(Double(s) / Double(strips) * 100));
    }
    return;
  }

  const Int64 offset = v.JPEGInterchangeFormat != 0 ? Int64(Cardinal(v.JPEGInterchangeFormat))
                                                    : (v.StripOffsets.empty() ? 0 : Int64(v.StripOffsets[0]));
  const Int64 start = offset + v.StreamBase;
  if (offset == 0 || start >= size) {
    Page.Progress.Fail("TIFF: the page's JPEG data lies outside the file");
    return;
  }
  stream.SetPosition(start);
  const Integer length = GetJpegStreamLength(stream);
  if (length <= 0 || start + length > size) {
    Page.Progress.Fail("TIFF: the page's JPEG data is cut short");
    return;
  }
  const std::vector<Byte> jpeg = Page.ReadData(start - v.StreamBase, length);
  TPxMemStream in(jpeg.data(), Int64(jpeg.size()));
  // Thumbnail directories often give no size of their own: the thumbnail limit bounds them.
  const Int64 max_width = Page.IsThumbnail ? kTiffLargestThumbnail : Int64(v.ImageWidth) + 16;
  const Int64 max_height = Page.IsThumbnail ? kTiffLargestThumbnail : Int64(v.ImageHeight) + 16;
  if (!JpegFits(in, nullptr, max_width, max_height)) {
    Page.Progress.Fail("TIFF: the page's JPEG data is damaged or larger than the page");
    return;
  }
  DecodeJpeg(in, Page.Bitmap, jpeg_params, Page.Progress, {.ReadMetadata = false});
}
