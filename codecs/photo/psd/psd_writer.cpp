/*
 * Writes an image and its layers as a Photoshop file in section order: header, colour table,
 * resources, layers, merged image. EncodePhotoshop first takes the mode and depth from the
 * bitmap's format and brings the image and the layers into the matching container format. All of
 * that comes before the first write, so a refused format or a failed conversion leaves the stream
 * untouched. After that, a failed write ends the call.
 */
#include <vector>

#include "codecs/common/empty_image.h"
#include "codecs/photo/psd/psd.h"
#include "codecs/photo/psd/psd_channel_writer.h"
#include "codecs/photo/psd/psd_format.h"
#include "codecs/photo/psd/psd_layer_writer.h"
#include "codecs/photo/psd/psd_resources.h"
#include "platform/pximage/pixel_convert.h"

namespace {

// The container format a file mode and depth are written from.
TPxPixelFormat FormatOf(Word mode, Word depth) {
  switch (mode) {
    case psdBitmap: return px1g;
    case psdGrayscale: return depth == 16 ? px16g : px8g;
    case psdIndexed: return px8p;
    case psdRGB: return depth == 16 ? px48RGB : px24RGB;
    case psdCMYK: return pxCMYK;
    default: return pxCIELab;
  }
}

// source itself when it already has the format, else a converted copy kept in store.
const TPxBitmap* InFormat(const TPxBitmap& source, TPxPixelFormat pf, std::vector<TPxBitmap>& store) {
  // The caller has to reserve store beforehand: if it grew, the bitmaps that earlier results point
  // to would move. Null means that the conversion failed.
  if (source.PixelFormat() == pf) return &source;
  store.emplace_back();
  return PxConvertBitmap(source, store.back(), pf) ? &store.back() : nullptr;
}

bool WriteBE32(TStream& stream, TProgressRec& progress, Cardinal v) {
  Byte b[4];
  PokeBE32(b, v);
  return SafeStreamWrite(stream, progress, b, 4);
}

}  // namespace

void EncodePhotoshop(TStream& Stream, TIOParamsVals& IOParams, TProgressRec& Progress, TPxBitmap& Bitmap,
                     const TPxLayerList& Layers) {
  if (RefuseEmptyImage(Bitmap, Progress, "PSD")) return;
  Word mode = 0, depth = 0;
  if (!PsdWriteMode(Bitmap.PixelFormat(), mode, depth))
    return Progress.Fail("PSD: images of this pixel format cannot be written");
  const TPxPixelFormat pf = FormatOf(mode, depth);
  std::vector<TPxBitmap> converted;
  converted.reserve(Layers.size() + 1);  // pointers into it stay valid
  const TPxBitmap* merged = InFormat(Bitmap, pf, converted);
  std::vector<const TPxBitmap*> layer_bitmaps;
  for (const auto& layer : Layers) {
    // Masks have a single channel and go out as 8-bit gray whatever the mode of the image.
    layer_bitmaps.push_back(InFormat(layer->Bitmap, layer->IsMask ? px8g : pf, converted));
    if (!merged || !layer_bitmaps.back()) return Progress.Fail(NoMemoryReason("PSD", Bitmap.Width(), Bitmap.Height()));
  }
  // Needed for an image without layers, where the loop above tests nothing.
  if (!merged) return Progress.Fail(NoMemoryReason("PSD", Bitmap.Width(), Bitmap.Height()));

  // The transparency of the merged image goes with it, as the channel after the colours.
  const int colors = PsdColorChannels(pf);
  const bool alpha = merged->HasAlphaChannel() && pf != px1g && pf != px8p;
  std::vector<int> channels;
  // Channel number colors is the transparency, as TPsdPlanes counts it: RGB with alpha gives 0, 1,
  // 2, 3.
  for (int c = 0; c < colors + (alpha ? 1 : 0); ++c) channels.push_back(c);

  TPsdHeader h;
  h.channels = Word(channels.size());
  h.width = Cardinal(merged->Width());
  h.height = Cardinal(merged->Height());
  h.depth = depth;
  h.mode = mode;
  Byte header[kPsdHeaderSize];
  BuildPsdHeader(h, header);
  if (!SafeStreamWrite(Stream, Progress, header, kPsdHeaderSize)) return;

  if (pf == px8p) {
    // Stored by colour and not by entry: 256 reds, 256 greens, 256 blues, as DecodePhotoshop
    // expects them.
    Byte table[768];
    for (int i = 0; i < 256; ++i) {
      const TRGB c = merged->GetPalette(i);
      table[i] = c.r, table[256 + i] = c.g, table[512 + i] = c.b;
    }
    // The section length is written in either case; without a palette it is 0.
    if (!WriteBE32(Stream, Progress, 768) || !SafeStreamWrite(Stream, Progress, table, 768)) return;
  } else if (!WriteBE32(Stream, Progress, 0)) {
    return;
  }

  const std::vector<Byte> resources = BuildPsdResources(IOParams, *merged);
  if (!WriteBE32(Stream, Progress, Cardinal(resources.size())) ||
      !SafeStreamWrite(Stream, Progress, resources.data(), Int64(resources.size())))
    return;

  if (!WritePsdLayers(Stream, Progress, Layers, layer_bitmaps, depth)) return;

  TPsdChannelWriter writer(Stream, Progress, *merged, depth);
  // Turns the channel index into a percentage: 1 of 4 channels gives 25.
  writer.WriteMerged(channels, [&](size_t i) { Progress.Report(Integer(Int64(i) * 100 / Int64(channels.size()))); });
}
