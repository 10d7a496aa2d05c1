#include "codecs/photo/psd/psd_layer_reader.h"

#include <cstring>
#include <vector>

#include "codecs/common/decode_budget.h"
#include "codecs/photo/psd/psd_channel_reader.h"
#include "codecs/photo/psd/psd_planes.h"
#include "codecs/photo/psd/psd_zip.h"
#include "platform/core/text.h"

namespace {

// Top, left, bottom, right, channel count, blend signature and key, four bytes of
// opacity, clipping, flags and filler, extra data length.
constexpr Int64 kSmallestRecord = 16 + 2 + 4 + 4 + 4 + 4;
constexpr Int64 kChannelEntry = 6;
// Larger sides come only from damaged files (the format's own limit is 30,000).
constexpr Int64 kLargestSide = 300000;

struct TRect {
  Integer top = 0, left = 0, bottom = 0, right = 0;
  Int64 Width() const { return Int64(right) - left; }
  Int64 Height() const { return Int64(bottom) - top; }
};

struct TChannel {
  int16_t id = 0;
  Cardinal length = 0;
};

struct TRecord {
  TRect rect;
  std::vector<TChannel> channels;
  Byte opacity = 255, clipping = 0, flags = 0;
  bool has_mask = false;
  TRect mask;
  std::string name;
};

bool ReadRect(TStreamReader& r, TRect& rect) {
  Cardinal v[4];
  for (Cardinal& x : v) r.U32BE(x);
  rect = TRect{Integer(v[0]), Integer(v[1]), Integer(v[2]), Integer(v[3])};
  return r.Ok();
}

bool SaneRect(const TRect& rect) {
  return rect.Width() >= 0 && rect.Height() >= 0 && rect.Width() <= kLargestSide && rect.Height() <= kLargestSide;
}

bool ReadRecord(TStreamReader& r, Int64 end, TRecord& rec, std::string& why) {
  why = "PSD: a layer record is damaged";
  Word channels = 0;
  if (!ReadRect(r, rec.rect) || !r.U16BE(channels) || !SaneRect(rec.rect)) return false;
  if (Int64(channels) * kChannelEntry > end - r.Position()) return false;
  rec.channels.resize(channels);
  for (TChannel& ch : rec.channels) {
    Word id = 0;
    r.U16BE(id);
    r.U32BE(ch.length);
    ch.id = int16_t(id);
  }
  Byte blend[12];
  if (!r.Bytes(blend, sizeof blend) || std::memcmp(blend, "8BIM", 4) != 0) return false;
  rec.opacity = blend[8];
  rec.clipping = blend[9];
  rec.flags = blend[10];
  Cardinal extra = 0;
  if (!r.U32BE(extra) || Int64(extra) > end - r.Position()) return false;
  const Int64 extra_end = r.Position() + extra;
  // The mask record is walked by its own length: the longer form current editors write
  // holds a second rectangle after the first.
  Cardinal mask_length = 0;
  if (!r.U32BE(mask_length) || Int64(mask_length) > extra_end - r.Position()) return false;
  const Int64 mask_end = r.Position() + mask_length;
  if (mask_length >= 16) {
    if (!ReadRect(r, rec.mask)) return false;
    rec.has_mask = SaneRect(rec.mask);
  }
  Cardinal ranges = 0;
  if (!r.Seek(mask_end) || !r.U32BE(ranges) || Int64(ranges) > extra_end - r.Position() || !r.Skip(ranges))
    return false;
  Byte name_length = 0;
  if (r.Position() < extra_end) {
    std::string name;
    if (!r.U8(name_length) || name_length > extra_end - r.Position() || !r.Block(name, name_length)) return false;
    rec.name = Latin1ToUtf8(name);
  }
  // Tagged blocks after the name are not used.
  return r.Seek(extra_end);
}

// Decodes one channel of a layer (its data at the reader's position, length bytes long) as
// channel c of the bitmap.
bool ReadChannel(TStreamReader& r, const TChannel& ch, int c, TPxBitmap& bitmap, int depth, std::string& why) {
  if (ch.length < 2 || bitmap.IsEmpty()) return true;
  TPsdPlanes planes(bitmap, depth);
  if (!planes.Known(c)) return true;
  Word compression = 0;
  r.U16BE(compression);
  const int height = bitmap.Height();
  std::vector<Word> counts;
  if (compression == kPsdPackBits) {
    if (!ReadPsdRowCounts(r, height, counts)) {
      why = "PSD: the image data ends early";
      return false;
    }
  } else if (compression == kPsdZip || compression == kPsdZipPredicted) {
    // The inflated size is the layer's, already allowed for; the packed data is in the file.
    std::vector<Byte> packed;
    const size_t row_bytes = size_t(PsdRowBytes(bitmap.Width(), depth));
    std::vector<Byte> rows(row_bytes * size_t(height));
    if (!r.Block(packed, Int64(ch.length) - 2) ||
        !InflatePsdChannel(packed.data(), packed.size(), rows, row_bytes, depth, compression == kPsdZipPredicted)) {
      why = "PSD: a layer's compressed channel is damaged";
      return false;
    }
    for (int y = 0; y < height; ++y) planes.Store(c, y, rows.data() + size_t(y) * row_bytes);
    return true;
  } else if (compression != kPsdRaw) {
    why = "PSD: a layer channel has an unknown compression (" + std::to_string(compression) + ")";
    return false;
  }
  TPsdChannelReader rows(r, bitmap.Width(), depth);
  planes.Prepare(c);
  return rows.Read(counts.empty() ? nullptr : counts.data(), height,
                   [&](int y, const Byte* row) { planes.Store(c, y, row); }, nullptr, why);
}

bool Allocate(TPxBitmap& bitmap, const TRect& rect, TPxPixelFormat pf, Int64 data_bytes, Int64& spent,
              std::string& why) {
  if (rect.Width() == 0 || rect.Height() == 0) return true;
  const Int64 bytes = (PixelFormatRowLen(pf, int(rect.Width())) + rect.Width()) * rect.Height();
  spent += bytes;
  // Packed rows expand at most 64 times; the whole file pays for all the layers together.
  if (!FitsDecodeBudget(spent, data_bytes, 64)) {
    why = ExceedsFileReason("PSD", rect.Width(), rect.Height());
    return false;
  }
  if (!bitmap.Allocate(int(rect.Width()), int(rect.Height()), pf)) {
    why = NoMemoryReason("PSD", rect.Width(), rect.Height());
    return false;
  }
  return true;
}

}  // namespace

bool ReadPsdLayers(TStreamReader& reader, Int64 section_end, const TPsdHeader& header, TPxPixelFormat pf,
                   TProgressRec& progress, TPxLayerList& layers, std::string& why, bool transparency_only) {
  Word raw_count = 0;
  if (!reader.U16BE(raw_count)) {
    why = "PSD: the layer section is damaged";
    return false;
  }
  // A negative count says the first alpha channel holds the merged transparency.
  const int count = std::abs(int(int16_t(raw_count)));
  if (Int64(count) * kSmallestRecord > section_end - reader.Position()) {
    why = "PSD: the layer section is damaged";
    return false;
  }
  std::vector<TRecord> records(static_cast<size_t>(count));
  for (TRecord& rec : records)
    if (!ReadRecord(reader, section_end, rec, why)) return false;

  const Int64 file_size = reader.Size();
  Int64 spent = 0;
  TPxLayerList read;
  for (size_t i = 0; i < records.size(); ++i) {
    const TRecord& rec = records[i];
    auto layer = std::make_unique<TPxLayer>();
    layer->PosX = rec.rect.left;
    layer->PosY = rec.rect.top;
    layer->Opacity = rec.opacity / 255.0;
    layer->Name = rec.name;
    layer->Visible = (rec.flags & 2) == 0;
    layer->Cropped = rec.clipping == 0;
    std::unique_ptr<TPxLayer> mask;
    // Without colour the bitmap only carries the layer's size, at a bit a pixel.
    if (!Allocate(layer->Bitmap, rec.rect, transparency_only ? px1g : pf, file_size, spent, why)) return false;
    for (const TChannel& ch : rec.channels) {
      const Int64 start = reader.Position();
      if (Int64(ch.length) > section_end - start) {
        why = "PSD: a layer's channel runs past its section";
        return false;
      }
      TPxBitmap* target = &layer->Bitmap;
      int depth = header.depth;
      int c = ch.id;
      if (ch.id == -2) {
        if (!rec.has_mask) {
          reader.Seek(start + ch.length);
          continue;
        }
        mask = std::make_unique<TPxLayer>();
        mask->PosX = rec.mask.left;
        mask->PosY = rec.mask.top;
        mask->IsMask = true;
        mask->Visible = false;
        if (!Allocate(mask->Bitmap, rec.mask, transparency_only ? px1g : px8g, file_size, spent, why)) return false;
        if (transparency_only) {
          reader.Seek(start + ch.length);
          continue;
        }
        target = &mask->Bitmap;
        depth = 8;
        c = 0;
      } else if (transparency_only) {
        // The colour rows, usually most of the file, are passed over unread.
        if (ch.id != -1 || layer->Bitmap.IsEmpty()) {
          reader.Seek(start + ch.length);
          continue;
        }
        target = &layer->Bitmap.AlphaChannel();
        c = 0;
      }
      if (!ReadChannel(reader, ch, c, *target, depth, why)) return false;
      // Each channel is walked by its own length, whatever its rows took.
      if (!reader.Seek(start + ch.length)) {
        why = "PSD: a layer's channel runs past the end of the file";
        return false;
      }
    }
    if (layer->Bitmap.HasAlphaChannel()) layer->Bitmap.AlphaChannel().SyncFull();
    const bool empty = layer->Bitmap.IsEmpty();
    if (!empty) {
      read.push_back(std::move(layer));
      if (mask) read.push_back(std::move(mask));
    }
    progress.Report(Integer(Int64(i) * 100 / Int64(records.size())));
    if (progress.Aborted()) return false;
  }
  for (auto& layer : read) layers.push_back(std::move(layer));
  return true;
}
