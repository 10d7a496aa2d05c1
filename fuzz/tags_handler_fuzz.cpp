// Reads any byte sequence as an EXIF maker note: the first byte picks the EXIF block's
// byte order and where the note sits in its stream, the rest is the note. Every tag found
// is queried, the note is written back and read again, and what was written must parse
// to a directory of the same size. None of it may crash, hang or raise.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imagebase/metadata/tags_handler.h"

namespace {

void QueryAll(const TPxTagsHandler& h, TPxTagsHandler& self) {
  const Int64 size = self.Data().Size();
  const Byte* d = self.Data().Memory();
  const Integer count = size >= 2 ? Integer(d[0] | (d[1] << 8)) : 0;
  for (Integer i = 0; i < count && 2 + 12 * (i + 1) <= size; ++i) {
    const Word tag = Word(d[2 + 12 * i] | (d[3 + 12 * i] << 8));
    (void)h.TagExists(tag);
    (void)h.TagLength(tag);
    (void)h.GetInteger(tag);
    for (Integer k = 0; k < 3; ++k) {
      (void)h.GetIntegerIndexed(tag, k);
      (void)h.GetRationalIndexed(tag, k, 0);
    }
    (void)h.GetRational(tag, 0);
    (void)h.GetIntegerArray(tag);
    (void)h.GetRawData(tag);
    (void)h.GetString(tag);
    (void)h.GetMiniString(tag);
  }
}

Integer Entries(TPxTagsHandler& h) {
  const Byte* d = h.Data().Memory();
  return h.Data().Size() >= 2 ? Integer(d[0] | (d[1] << 8)) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool little = (data[0] & 1) != 0;
  const Int64 lead = data[0] >> 1;
  std::vector<Byte> stream(size_t(lead), 0);
  stream.insert(stream.end(), data + 1, data + size);
  TMemoryStream in;
  if (!stream.empty()) in.WriteBuffer(stream.data(), Int64(stream.size()));
  in.SetPosition(lead);
  TPxTagsHandler h;
  h.ReadFromStream(in, Integer(size - 1), little);
  QueryAll(h, h);

  TMemoryStream out;
  const std::vector<Byte> gap(size_t(lead), 0);
  if (lead) out.WriteBuffer(gap.data(), lead);
  const Integer written = h.WriteToStream(out);
  if (written <= 0) return 0;
  out.SetPosition(lead);
  TPxTagsHandler again;
  // Notes that take the EXIF block's byte order are written into our blocks, which are
  // little-endian.
  again.ReadFromStream(out, written, true);
  QueryAll(again, again);
  if (Entries(again) != Entries(h)) std::abort();

  TPxTagsHandler copy;
  copy.Assign(h);
  if (Entries(copy) != Entries(h)) std::abort();
  return 0;
}
