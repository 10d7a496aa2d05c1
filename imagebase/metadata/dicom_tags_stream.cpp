/*
 * Writes a tag tree to the parameters stream and reads it back, recursing once per nesting level.
 * Both directions share a fixed little-endian record per tag, so a change to its layout must be
 * made in SaveTags and LoadTags together. Loading checks counts and lengths against the stream and
 * rebuilds tags through AddTag.
 */
#include "imagebase/metadata/dicom_tags.h"

#include "imagebase/metadata/tiff_byte_order.h"
#include "platform/core/exception.h"
#include "platform/core/stream.h"
#include "platform/core/stream_reader.h"

namespace {

constexpr Byte kStreamVersion = 2;
constexpr Int64 kTagRecordSize = 20;
// Sequences in real files nest a few levels; a stream nesting deeper is damaged, and
// following it would exhaust the stack.
constexpr int kMaxDepth = 64;

void SaveTags(const TPxDICOMTags& tags, TStream& s) {
  Byte count[4];
  tiff_bytes::Put32(count, Cardinal(tags.Count()), true);
  s.WriteBuffer(count, 4);
  for (Integer i = 0; i < tags.Count(); ++i) {
    const TPxDICOMTag& t = *tags.GetTag(i);
    // Bytes 6 to 11 and 16 to 19 are not set below and go out as zero.
    Byte rec[kTagRecordSize] = {};
    tiff_bytes::Put16(rec, t.Group, true);
    tiff_bytes::Put16(rec + 2, t.Element, true);
    rec[4] = Byte(t.DataType[0]);
    rec[5] = Byte(t.DataType[1]);
    const Integer len = t.Data.empty() ? 0 : t.DataLen;
    tiff_bytes::Put32(rec + 12, Cardinal(len), true);
    s.WriteBuffer(rec, kTagRecordSize);
    // The terminator stays out of the stream; AddTag appends it again on loading.
    if (len > 0) s.WriteBuffer(t.Data.data(), len);
    const Byte has_children = t.Childs ? 1 : 0;
    s.WriteBuffer(&has_children, 1);
    if (t.Childs) SaveTags(*t.Childs, s);
  }
}

void LoadTags(TPxDICOMTags& tags, TStreamReader& in, Byte version, int depth) {
  if (depth > kMaxDepth) throw EReadError("Stream read error");
  uint32_t count = 0;
  // Each tag takes at least one record, so 100 remaining bytes allow at most 5 tags. This stops a
  // damaged count before the loop starts.
  if (!in.U32LE(count) || Int64(count) > in.Remaining() / kTagRecordSize) throw EReadError("Stream read error");
  std::vector<Byte> rec;
  std::vector<Byte> data;
  for (uint32_t i = 0; i < count; ++i) {
    if (!in.Block(rec, kTagRecordSize)) throw EReadError("Stream read error");
    // A stored length above the signed 32-bit range turns negative and is treated as no value.
    const Integer len = Integer(tiff_bytes::Get32(rec.data() + 12, true));
    if (len > 0 && !in.Block(data, len)) throw EReadError("Stream read error");
    if (len <= 0) data.clear();
    std::unique_ptr<TPxDICOMTags> childs;
    Byte has_children = 0;
    if (version >= 2 && !in.U8(has_children)) throw EReadError("Stream read error");
    if (has_children) {
      childs = std::make_unique<TPxDICOMTags>();
      // Children are read before their parent is added, so an error inside them drops the parent
      // but keeps the earlier tags at this level.
      LoadTags(*childs, in, version, depth + 1);
    }
    const std::string type(reinterpret_cast<const char*>(rec.data() + 4), 2);
    tags.AddTag(tiff_bytes::Get16(rec.data(), true), tiff_bytes::Get16(rec.data() + 2, true), type, data.data(),
                len > 0 ? len : -1, std::move(childs));
  }
}

}  // namespace

void TPxDICOMTags::SaveToStream(TStream& Stream) const {
  Stream.WriteBuffer(&kStreamVersion, 1);
  SaveTags(*this, Stream);
}

void TPxDICOMTags::LoadFromStream(TStream& Stream) {
  TStreamReader in(Stream);
  Byte version = 0;
  if (!in.U8(version)) throw EReadError("Stream read error");
  // Version 0 ends here, with no tag count after it.
  if (version == 0) return;
  LoadTags(*this, in, version, 0);
}
