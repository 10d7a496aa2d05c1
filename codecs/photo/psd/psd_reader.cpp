/*
 * Decodes a Photoshop file section by section: header, colour table, image resources, layers and
 * merged image. DecodePhotoshop takes each section's end from its length and continues from there,
 * so contents that were read only in part do not misplace the next section. The header and
 * resources fill IOParams even when no bitmap is given. The pixels then come from the thumbnail,
 * the layers or ReadMerged, depending on the options and the file; layers and merged image are
 * converted for display unless the native format is wanted.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "codecs/common/decode_budget.h"
#include "codecs/common/row_progress.h"
#include "codecs/photo/psd/psd.h"
#include "codecs/photo/psd/psd_channel_reader.h"
#include "codecs/photo/psd/psd_display.h"
#include "codecs/photo/psd/psd_format.h"
#include "codecs/photo/psd/psd_layer_reader.h"
#include "codecs/photo/psd/psd_planes.h"
#include "codecs/photo/psd/psd_resources.h"
#include "platform/core/stream_reader.h"

namespace {

constexpr char kEndsEarly[] = "PSD: the file ends inside its sections";

// Reads a section's 4-byte length; False when the file cannot hold the section.
bool SectionEnd(TStreamReader& reader, Int64& end) {
  Cardinal length = 0;
  // The length is checked against the bytes left before it is added, so end lies inside the file.
  if (!reader.U32BE(length) || Int64(length) > reader.Remaining()) return false;
  end = reader.Position() + length;
  return true;
}

void FillHeaderParams(const TPsdHeader& h, TIOParamsVals& p) {
  p.SetImageCount(1);
  p.fWidth = Integer(h.width);
  p.fHeight = Integer(h.height);
  p.fOriginalWidth = p.fWidth;
  p.fOriginalHeight = p.fHeight;
  p.fBitsPerSample = h.depth;
  p.fSamplesPerPixel = h.channels;
  // A default, which a resolution resource replaces later.
  p.SetDpiX(96);
  p.SetDpiY(96);
  // The colour table is appended entry by entry later, so entries of an earlier image have to go
  // first.
  p.FreeColorMap();
}

// Reads the merged image that follows the layer section.
bool ReadMerged(TStreamReader& reader, const TPsdHeader& h, TPxPixelFormat pf, int transparent_index,
                TPxBitmap& bitmap, const TIOParamsVals& params, TProgressRec& progress, std::string& why) {
  Word compression = 0;
  if (!reader.U16BE(compression)) {
    why = "PSD: the file holds no merged image";
    return false;
  }
  if (compression != kPsdRaw && compression != kPsdPackBits) {
    why = "PSD: the merged image is compressed with ZIP, which cannot be read";
    return false;
  }
  const Int64 width = h.width, height = h.height;
  // The channel after the colours is the transparency; bilevel and palette images keep none there.
  const bool with_alpha = pf != px1g && pf != px8p && h.channels > PsdColorChannels(pf);
  // The container, its alpha and the 24-bit copy the viewer gets.
  const Int64 bytes = (PixelFormatRowLen(pf, width) + (with_alpha ? width : 0) + 3 * width) * height;
  // Asked before the bitmap is allocated, so that a short file stating a huge size can be refused.
  // PackBits gets the larger figure because 2 packed bytes can unfold into 128.
  if (!FitsDecodeBudget(bytes, reader.Remaining(), compression == kPsdPackBits ? 64 * 4 : 8)) {
    why = ExceedsFileReason("PSD", width, height);
    return false;
  }
  if (!bitmap.Allocate(int(width), int(height), pf)) {
    why = NoMemoryReason("PSD", width, height);
    return false;
  }
  if (pf == px8p) {
    for (int i = 0; i < 256; ++i) {
      const Byte v = Byte(i);
      // Indexes past the end of the file's colour table get the gray of the same value.
      bitmap.SetPalette(i, i < params.ColorMapCount() ? params.fColorMap[size_t(i)] : TRGB{v, v, v});
    }
    bitmap.SetPaletteUsed(256);
  }
  // The row counts of all channels stand together ahead of the pixel data, height entries for each
  // channel.
  std::vector<Word> counts;
  if (compression == kPsdPackBits && !ReadPsdRowCounts(reader, Int64(h.channels) * height, counts)) {
    why = "PSD: the merged image ends early";
    return false;
  }
  TPsdPlanes planes(bitmap, h.depth);
  // The resource holds a 16-bit number, so values above 255 are ignored. The index has to be set
  // before Prepare, which looks at it.
  if (pf == px8p && transparent_index >= 0 && transparent_index <= 255) planes.SetTransparentIndex(transparent_index);
  TPsdChannelReader rows(reader, width, h.depth);
  TRowProgress report(progress, Int64(h.channels) * height);
  for (int c = 0; c < h.channels; ++c) {
    // With 100 rows, the counts of channel 2 start at entry 200. Null means uncompressed rows of a
    // fixed size.
    const Word* channel_counts = counts.empty() ? nullptr : counts.data() + size_t(c) * size_t(height);
    if (!planes.Known(c)) {
      // Further channels (spot colours, saved selections) are passed over.
      Int64 skip = 0;
      for (Int64 y = 0; y < height; ++y) skip += channel_counts ? channel_counts[y] : PsdRowBytes(width, h.depth);
      // Clipped to the end of the file: extra channels that are cut short do not spoil an image
      // whose colours are complete.
      if (!reader.Skip(std::min(skip, reader.Remaining()))) return false;
      continue;
    }
    const Int64 done = Int64(c) * height;
    planes.Prepare(c);
    const bool ok = rows.Read(
        channel_counts, int(height), [&](int y, const Byte* row) { planes.Store(c, y, row); },
        [&](int rows_done) { report.Done(done + rows_done); }, why);
    if (!ok) return false;
    if (progress.Aborted()) return false;
  }
  if (bitmap.HasAlphaChannel()) bitmap.AlphaChannel().SyncFull();
  return true;
}

}  // namespace

void DecodePhotoshop(TStream& Stream, TPxBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Caller,
                     Boolean LoadLayers, TPxLayerList* Layers) {
  // The layers and the merged image each count from 0; a percentage goes out only when it
  // changes, so a view that takes 0 for the start of a load sees one start.
  TProgressRec Progress = Caller;
  // No percentage is -1, so the first report gets through.
  Integer last = -1;
  if (Caller.fOnProgress)
    Progress.fOnProgress = [&last, &Caller](void* sender, Integer per) {
      if (per == last) return;
      last = per;
      Caller.fOnProgress(sender, per);
    };
  Progress.Report(0);
  TStreamReader reader(Stream);
  Byte raw[kPsdHeaderSize];
  TPsdHeader h;
  if (!reader.Bytes(raw, kPsdHeaderSize) || !ParsePsdHeader(raw, h))
    return Progress.Fail("PSD: the file does not start with a Photoshop header");
  FillHeaderParams(h, IOParams);
  std::string why;
  const TPxPixelFormat pf = PsdReadFormat(h.mode, h.depth, why);
  if (pf == pxnull) return Progress.Fail(why);
  // The bound also keeps the casts to int and the Int64 size sums in ReadMerged from overflowing.
  if (h.width == 0 || h.height == 0 || h.width > 300000 || h.height > 300000)
    return Progress.Fail("PSD: the header gives an image size of " + std::to_string(h.width) + " x " +
                         std::to_string(h.height) + " pixels");

  Int64 end = 0;
  if (!SectionEnd(reader, end)) return Progress.Fail(kEndsEarly);
  // Exactly 768 bytes are taken as a palette, stored as 256 reds, 256 greens and 256 blues: entry
  // 5 is made of bytes 5, 261 and 517. Contents of another length are skipped by the seek below.
  if (end - reader.Position() == 768) {
    Byte table[768];
    reader.Bytes(table, sizeof table);
    for (int i = 0; i < 256; ++i) IOParams.fColorMap.push_back(TRGB{table[512 + i], table[256 + i], table[i]});
  }
  if (!reader.Seek(end) || !SectionEnd(reader, end)) return Progress.Fail(kEndsEarly);
  const TPsdResourcesRead resources = ReadPsdResources(reader, end, IOParams, Bitmap);
  // Without a bitmap the caller gets the parameters alone.
  if (!Bitmap) return;

  const bool wants_layers = LoadLayers && !resources.thumbnail_delivered;
  if (!SectionEnd(reader, end)) return Progress.Fail(kEndsEarly);
  bool layers_loaded = false;
  if (end > reader.Position() && Layers) {
    Int64 info_end = 0;
    Cardinal info_length = 0;
    if (!reader.U32BE(info_length) || Int64(info_length) > end - reader.Position())
      return Progress.Fail("PSD: the layer section is damaged");
    info_end = reader.Position() + info_length;
    Word count = 0;
    // Only peeks at the count: the reader goes back to the start of the layer info before
    // ReadPsdLayers runs.
    if (info_length >= 2 && reader.U16BE(count) && reader.Seek(info_end - info_length)) {
      // The count is signed, and its absolute value is the number of layers: 0xFFFD is -3, so 3
      // layers.
      const int layers = std::abs(int(int16_t(count)));
      if (layers > 0 && (wants_layers || layers < 2)) {
        // A lone layer not asked for is read for its transparency only: the merged image
        // that follows holds its colours.
        if (!ReadPsdLayers(reader, info_end, h, pf, Progress, *Layers, why, !wants_layers))
          return Progress.Fail(why);
        layers_loaded = wants_layers && !Layers->empty();
      }
    }
  }
  if (!reader.Seek(end)) return Progress.Fail(kEndsEarly);

  TPsdDisplayConversion display(IOParams, resources.icc_read);
  if (!IOParams.IsNativePixelFormat && Layers)
    for (auto& layer : *Layers)
      if (!layer->IsMask && !display.Convert(layer->Bitmap))
        return Progress.Fail(NoMemoryReason("PSD", layer->Bitmap.Width(), layer->Bitmap.Height()));
  // The bitmap already holds the thumbnail, or the layers stand for the image, so the merged image
  // is not read.
  if (resources.thumbnail_delivered || layers_loaded) return Progress.Report(100);

  if (!ReadMerged(reader, h, pf, resources.transparency_index, *Bitmap, IOParams, Progress, why)) {
    // An abort ends without a message of its own. The reason is still empty when skipping an extra
    // channel failed, hence the fallback text.
    if (Progress.Aborted()) return;
    return Progress.Fail(why.empty() ? std::string("PSD: the merged image ends early") : why);
  }
  if (!IOParams.IsNativePixelFormat && !display.Convert(*Bitmap))
    return Progress.Fail(NoMemoryReason("PSD", h.width, h.height));
  Progress.Report(100);
}
