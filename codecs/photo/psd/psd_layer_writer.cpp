/*
 * Builds the layer section in memory before writing it, because the records come first and must
 * state the lengths of the channel data behind them. WritePsdLayers has EncodeLayer pack each
 * layer, then PutRecord describe the result, and only then knows the total for the head. The
 * bitmaps list runs parallel to layers, so one index picks both a layer and the pixels stored for
 * it.
 */
#include "codecs/photo/psd/psd_layer_writer.h"

#include <algorithm>
#include <cmath>

#include "codecs/photo/psd/psd_channel_writer.h"
#include "codecs/photo/psd/psd_format.h"
#include "platform/core/text.h"

namespace {

// Bottom and right lie one past the last pixel. A layer 10 wide at PosX -5 stores left as
// 0xFFFFFFFB and right as 5.
void PutRect(std::vector<Byte>& out, const TPxLayer& layer, const TPxBitmap& bitmap) {
  AppendBE32(out, Cardinal(layer.PosY));
  AppendBE32(out, Cardinal(layer.PosX));
  AppendBE32(out, Cardinal(layer.PosY + bitmap.Height()));
  AppendBE32(out, Cardinal(layer.PosX + bitmap.Width()));
}

// Entry i of channels and of lengths describes the i-th run in data.
struct TLayerData {
  std::vector<int> channels;     // file channel ids in order
  std::vector<Int64> lengths;    // their data lengths
  TMemoryStream data;            // their data, one after the other
};

// Channels of one layer: the transparency first, the colours, the mask after them.
bool EncodeLayer(TProgressRec& progress, const TPxBitmap& bitmap, const TPxBitmap* mask, int depth, TLayerData& out) {
  const int colors = PsdColorChannels(bitmap.PixelFormat());
  // 1-bit and palette layers are written without their alpha channel.
  const bool alpha = bitmap.HasAlphaChannel() && bitmap.PixelFormat() != px1g && bitmap.PixelFormat() != px8p;
  if (alpha) out.channels.push_back(-1);
  for (int c = 0; c < colors; ++c) out.channels.push_back(c);
  TPsdChannelWriter writer(out.data, progress, bitmap, depth);
  for (int c : out.channels) {
    Int64 length = 0;
    if (!writer.WriteLayerChannel(c, length)) return false;
    out.lengths.push_back(length);
  }
  if (mask) {
    TPsdChannelWriter mask_writer(out.data, progress, *mask, 8);
    Int64 length = 0;
    if (!mask_writer.WriteLayerChannel(0, length)) return false;
    // Added only after the loop above, which would otherwise fetch channel -2 from the layer's own
    // bitmap.
    out.channels.push_back(-2);
    out.lengths.push_back(length);
  }
  return true;
}

void PutRecord(std::vector<Byte>& out, const TPxLayer& layer, const TPxBitmap& bitmap, const TPxLayer* mask,
               const TLayerData& data) {
  PutRect(out, layer, bitmap);
  AppendBE16(out, Word(data.channels.size()));
  for (size_t i = 0; i < data.channels.size(); ++i) {
    AppendBE16(out, Word(int16_t(data.channels[i])));
    AppendBE32(out, Cardinal(data.lengths[i]));
  }
  out.insert(out.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm'});
  // Clamping keeps the product within a byte; the fraction is dropped, so 0.5 gives 127.
  out.push_back(Byte(std::clamp(layer.Opacity, 0.0, 1.0) * 255));
  out.push_back(0);
  out.push_back(layer.Visible ? 0 : 2);
  out.push_back(0);
  std::vector<Byte> extra;
  if (mask) {
    // 16 bytes of rectangle and four zero bytes.
    AppendBE32(extra, 20);
    PutRect(extra, *mask, mask->Bitmap);
    extra.insert(extra.end(), {0, 0, 0, 0});
  } else {
    AppendBE32(extra, 0);
  }
  AppendBE32(extra, 0);
  // The name is Latin-1 in its one length byte; longer names are cut.
  std::string name = Utf8ToLatin1(layer.Name).substr(0, 255);
  extra.push_back(Byte(name.size()));
  extra.insert(extra.end(), name.begin(), name.end());
  while (extra.size() % 4) extra.push_back(1);
  // The padding counts as part of the extra data. Without a mask, the name "Blue" makes 4 + 4 + 1
  // + 4 = 13 bytes, padded to 16.
  AppendBE32(out, Cardinal(extra.size()));
  out.insert(out.end(), extra.begin(), extra.end());
}

}  // namespace

bool WritePsdLayers(TStream& stream, TProgressRec& progress, const TPxLayerList& layers,
                    const std::vector<const TPxBitmap*>& bitmaps, int depth) {
  std::vector<Byte> length_word(4, 0);
  // With no layers, a zero length is the whole section.
  if (layers.empty()) return SafeStreamWrite(stream, progress, length_word.data(), 4);
  std::vector<size_t> order;  // the non-mask layers
  for (size_t i = 0; i < layers.size(); ++i)
    if (!layers[i]->IsMask) order.push_back(i);
  std::vector<TLayerData> data(order.size());
  std::vector<Byte> records;
  AppendBE16(records, Word(order.size()));
  for (size_t k = 0; k < order.size(); ++k) {
    const size_t i = order[k];
    // A mask belongs to the layer directly before it; one that follows another mask is not
    // written.
    const TPxLayer* mask = i + 1 < layers.size() && layers[i + 1]->IsMask ? layers[i + 1].get() : nullptr;
    if (!EncodeLayer(progress, *bitmaps[i], mask ? bitmaps[i + 1] : nullptr, depth, data[k])) return false;
    PutRecord(records, *layers[i], *bitmaps[i], mask, data[k]);
    progress.Report(Integer(Int64(k) * 100 / Int64(order.size())));
  }
  Int64 info = Int64(records.size());
  for (TLayerData& d : data) info += d.data.Size();
  const bool pad = info % 2 != 0;  // the layer information keeps an even length
  info += pad ? 1 : 0;
  std::vector<Byte> head;
  // The outer length adds the inner length word and the empty global mask. Records and data of 101
  // bytes are padded to 102, so the head holds 110 and 102.
  AppendBE32(head, Cardinal(4 + info + 4));
  AppendBE32(head, Cardinal(info));
  if (!SafeStreamWrite(stream, progress, head.data(), Int64(head.size())) ||
      !SafeStreamWrite(stream, progress, records.data(), Int64(records.size())))
    return false;
  for (TLayerData& d : data)
    if (!SafeStreamWrite(stream, progress, d.data.Memory(), d.data.Size())) return false;
  const Byte tail[5] = {0, 0, 0, 0, 0};
  // The pad byte, then an empty global layer mask.
  return SafeStreamWrite(stream, progress, tail + (pad ? 0 : 1), pad ? 5 : 4);
}
