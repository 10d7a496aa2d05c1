/*
 * Planes of a bitmap become channel data behind one compression word, collected in out_ and
 * written in pieces of about a megabyte. For packed rows a zero table goes out first, fills up in
 * memory as rows are packed, and is then written over its place, so the stream must allow seeking
 * back. A successful block leaves out_ empty.
 */
#include "codecs/photo/psd/psd_channel_writer.h"

#include "codecs/photo/psd/psd_channel_reader.h"
#include "codecs/photo/psd/psd_format.h"
#include "codecs/photo/psd/psd_packbits.h"
#include "codecs/photo/psd/psd_planes.h"

namespace {

constexpr size_t kFlushBytes = size_t(1) << 20;

}  // namespace

// The worst case decides for the whole bitmap, so no packed row needs its length checked later.
TPsdChannelWriter::TPsdChannelWriter(TStream& stream, TProgressRec& progress, const TPxBitmap& bitmap, int depth)
    : stream_(stream),
      progress_(progress),
      bitmap_(bitmap),
      depth_(depth),
      row_bytes_(size_t(PsdRowBytes(bitmap.Width(), depth))),
      packed_(PackBitsBound(row_bytes_) <= 0xFFFF) {}

bool TPsdChannelWriter::Put(const void* data, size_t size) {
  const Byte* p = static_cast<const Byte*>(data);
  out_.insert(out_.end(), p, p + size);
  return out_.size() < kFlushBytes || Flush();
}

bool TPsdChannelWriter::Flush() {
  const bool ok = out_.empty() || SafeStreamWrite(stream_, progress_, out_.data(), Int64(out_.size()));
  out_.clear();
  return ok;
}

bool TPsdChannelWriter::WriteBlock(const std::vector<int>& channels, const std::function<void(size_t)>& after_channel) {
  const int height = bitmap_.Height();
  Byte word[2];
  PokeBE16(word, packed_ ? kPsdPackBits : kPsdRaw);
  if (!Put(word, 2)) return false;
  // Fetch only reads the container.
  TPsdPlanes planes(const_cast<TPxBitmap&>(bitmap_), depth_);
  std::vector<Byte> row(row_bytes_), packed(packed_ ? PackBitsBound(row_bytes_) : 0);
  std::vector<Byte> table(packed_ ? channels.size() * size_t(height) * 2 : 0);
  Int64 table_at = 0;
  if (packed_) {
    // The compression word is still in out_; without this flush table_at would lie before it.
    if (!Flush()) return false;
    table_at = stream_.Position();
    if (!Put(table.data(), table.size())) return false;
  }
  for (size_t i = 0; i < channels.size(); ++i) {
    for (int y = 0; y < height; ++y) {
      planes.Fetch(channels[i], y, row.data());
      if (!packed_) {
        if (!Put(row.data(), row.size())) return false;
        continue;
      }
      const size_t n = PackBitsRow(row.data(), row.size(), packed.data());
      // With a height of 100, row 2 of the second channel has its count at byte 204.
      PokeBE16(table.data() + (i * size_t(height) + size_t(y)) * 2, Word(n));
      if (!Put(packed.data(), n)) return false;
    }
    if (after_channel) after_channel(i);
    if (progress_.Aborted()) return false;
  }
  if (!Flush()) return false;
  if (!packed_) return true;
  const Int64 end = stream_.Position();
  // Returning to the end lets the next data follow the rows.
  return stream_.Seek(table_at, soBeginning) == table_at &&
         SafeStreamWrite(stream_, progress_, table.data(), Int64(table.size())) &&
         stream_.Seek(end, soBeginning) == end;
}

bool TPsdChannelWriter::WriteMerged(const std::vector<int>& channels, const std::function<void(size_t)>& after_channel) {
  return WriteBlock(channels, after_channel);
}

bool TPsdChannelWriter::WriteLayerChannel(int channel, Int64& length) {
  const Int64 start = stream_.Position();
  if (!WriteBlock({channel}, nullptr)) return false;
  // The length takes in the compression word and the table: 10 packed rows cost 22 bytes before
  // their data.
  length = stream_.Position() - start;
  return true;
}
