/*
 * Keeps JPEG markers in two parallel vectors, fData for the payload streams and fType for the type
 * bytes, where one index addresses both. Whatever adds, removes or reorders an entry must do the
 * same to both vectors, since Count looks at fType alone. Payloads come in through CopyOf, so the
 * list owns its bytes and callers keep theirs. LoadFromStream and Assign build the list through
 * AddMarker, and Sort rearranges the existing streams without copying payloads.
 */
#include "imagebase/metadata/marker_list.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "imagebase/metadata/app_segments.h"
#include "imagebase/metadata/metadata_index_error.h"
#include "platform/core/stream_reader.h"

namespace {

// Null data or a zero length gives an empty stream, not a null pointer, so the getters can
// dereference each entry unchecked. Writing leaves the position at the end, hence the rewind.
std::unique_ptr<TMemoryStream> CopyOf(const void* data, Word datalen) {
  auto stream = std::make_unique<TMemoryStream>();
  if (datalen > 0 && data) stream->WriteBuffer(data, datalen);
  stream->SetPosition(0);
  return stream;
}

void WriteInt32LE(TStream& stream, uint32_t v) {
  const Byte b[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
  stream.WriteBuffer(b, 4);
}

// Smallest stored marker: type byte and 32-bit length.
constexpr Int64 kMinStoredMarker = 5;

}  // namespace

TPxMarkerList::TPxMarkerList() = default;
TPxMarkerList::~TPxMarkerList() { Clear(); }

void TPxMarkerList::CheckIndex(Integer idx) const {
  if (idx < 0 || idx >= Count()) RaiseListIndexError(idx);
}

Integer TPxMarkerList::AddMarker(Byte marker, const void* data, Word datalen) {
  fData.push_back(CopyOf(data, datalen));
  fType.push_back(marker);
  return Count() - 1;
}

void TPxMarkerList::InsertMarker(Integer idx, const void* data, Byte marker, Word datalen) {
  // Unlike CheckIndex this accepts idx equal to Count(), which appends.
  if (idx < 0 || idx > Count()) RaiseListIndexError(idx);
  fData.insert(fData.begin() + idx, CopyOf(data, datalen));
  fType.insert(fType.begin() + idx, marker);
}

void TPxMarkerList::SetMarker(Integer idx, Byte marker, const void* data, Word datalen) {
  CheckIndex(idx);
  // The old stream object is destroyed here, so a pointer or reference obtained earlier from
  // GetMarkerData or GetMarkerStream for this index dangles afterwards.
  fData[size_t(idx)] = CopyOf(data, datalen);
  fType[size_t(idx)] = marker;
}

Byte TPxMarkerList::GetMarkerType(Integer idx) const {
  CheckIndex(idx);
  return fType[size_t(idx)];
}

Word TPxMarkerList::GetMarkerLength(Integer idx) const {
  CheckIndex(idx);
  return Word(fData[size_t(idx)]->Size());
}

const Byte* TPxMarkerList::GetMarkerData(Integer idx) const {
  CheckIndex(idx);
  return fData[size_t(idx)]->Memory();
}

TMemoryStream& TPxMarkerList::GetMarkerStream(Integer idx) {
  CheckIndex(idx);
  fData[size_t(idx)]->SetPosition(0);
  return *fData[size_t(idx)];
}

Integer TPxMarkerList::IndexOf(Byte marker) const {
  auto it = std::find(fType.begin(), fType.end(), marker);
  return it == fType.end() ? -1 : Integer(it - fType.begin());
}

void TPxMarkerList::DeleteMarker(Integer idx) {
  CheckIndex(idx);
  fData.erase(fData.begin() + idx);
  fType.erase(fType.begin() + idx);
}

void TPxMarkerList::DeleteMarkerInstances(Byte markerType) {
  // Runs from the end because DeleteMarker shifts later entries down; going forward would skip the
  // second of two adjacent matches.
  for (Integer i = Count() - 1; i >= 0; --i)
    if (fType[size_t(i)] == markerType) DeleteMarker(i);
}

void TPxMarkerList::Clear() {
  fData.clear();
  fType.clear();
}

void TPxMarkerList::Assign(const TPxMarkerList* Source) {
  // Assigning a list to itself must stop here, as Clear would destroy the source before it is
  // copied.
  if (!Source || Source == this) return;
  Clear();
  for (Integer i = 0; i < Source->Count(); ++i)
    AddMarker(Source->fType[size_t(i)], Source->GetMarkerData(i), Source->GetMarkerLength(i));
}

void TPxMarkerList::Sort() {
  // A stable sort on a total key: markers of one type that the key cannot tell apart
  // keep the order they were read in, so a save reproduces the file's order.
  struct Key {
    Byte type;
    int icc_rank;  // APP2 only: ICC chunks first, by sequence number
  };
  std::vector<Key> keys(fType.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    keys[i].type = fType[i];
    // One above the largest sequence byte (255), so APP2 markers that are not ICC chunks sort
    // behind all that are.
    keys[i].icc_rank = 256;
    if (fType[i] == JPEG_APP2) {
      const Byte* d = fData[i]->Memory();
      const size_t n = size_t(fData[i]->Size());
      if (IsIccChunk(d, n)) keys[i].icc_rank = d[kIccChunkSequenceOffset];
    }
  }
  std::vector<size_t> order(keys.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // Only indexes are sorted. Types E2 (chunk 2), E1, E2 (chunk 1), FE give the order 1, 2, 0, 3:
  // the APP1, both ICC chunks by number, then the comment.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (keys[a].type != keys[b].type) return keys[a].type < keys[b].type;
    return keys[a].icc_rank < keys[b].icc_rank;
  });

  // The EXIF block must be the first APP1: readers look for it there. It moves to the
  // front of the APP1 run; the other APP1 markers keep their order behind it.
  auto first_app1 = std::find_if(order.begin(), order.end(), [&](size_t i) { return fType[i] == JPEG_APP1; });
  auto exif = std::find_if(first_app1, order.end(), [&](size_t i) {
    return fType[i] == JPEG_APP1 && IsExifPayload(fData[i]->Memory(), size_t(fData[i]->Size()));
  });
  // Brings the EXIF entry to the front of the run and shifts those before it back by one: A, B,
  // EXIF becomes EXIF, A, B.
  if (exif != order.end()) std::rotate(first_app1, exif, exif + 1);

  // The streams are moved out only now, since the EXIF search above still reads them through
  // fData.
  std::vector<std::unique_ptr<TMemoryStream>> data(order.size());
  std::vector<Byte> type(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    data[i] = std::move(fData[order[i]]);
    type[i] = fType[order[i]];
  }
  fData = std::move(data);
  fType = std::move(type);
}

void TPxMarkerList::SaveToStream(TStream& Stream) const {
  const Byte version = 0;
  Stream.WriteBuffer(&version, 1);
  WriteInt32LE(Stream, uint32_t(Count()));
  for (size_t i = 0; i < fType.size(); ++i) {
    Stream.WriteBuffer(&fType[i], 1);
    WriteInt32LE(Stream, uint32_t(fData[i]->Size()));
    if (fData[i]->Size() > 0) Stream.WriteBuffer(fData[i]->Memory(), fData[i]->Size());
  }
}

void TPxMarkerList::LoadFromStream(TStream& Stream) {
  Clear();
  TStreamReader in(Stream);
  Byte version = 0;
  uint32_t count = 0;
  in.U8(version);
  // Each marker takes at least 5 bytes, so with 12 bytes left a count of 3 is refused and 2 may
  // pass.
  in.U32LE(count);
  // The count is checked against the bytes left before anything is allocated.
  if (in.Failed() || Int64(count) > in.Remaining() / kMinStoredMarker)
    throw EReadError("Stream read error");
  std::vector<Byte> data;
  for (uint32_t i = 0; i < count; ++i) {
    Byte type = 0;
    uint32_t len = 0;
    // The 0xFFFF limit keeps the cast to Word below from cutting the length. On failure, markers
    // already added are dropped too.
    if (!in.U8(type) || !in.U32LE(len) || len > 0xFFFF || !in.Block(data, len)) {
      Clear();
      throw EReadError("Stream read error");
    }
    AddMarker(type, data.data(), Word(len));
  }
}
