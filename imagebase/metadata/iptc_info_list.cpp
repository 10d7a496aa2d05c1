/*
 * Keeps a list of IPTC datasets in two parallel vectors: fInfo holds the record number, dataset
 * number and length, fBuffer the bytes, and the same index must mean the same item in both. Text
 * comes in and goes out as UTF-8 but is held as Latin-1. The list has two serial forms: a simple
 * stream of 32-bit numbers and bytes, which keeps every item, and the standard IPTC buffer, which
 * leaves out empty ones. Edits report through Changed(), while loading a standard buffer resets
 * the user-changed flag instead.
 */
#include "imagebase/metadata/iptc_info_list.h"

#include <cstring>

#include "imagebase/metadata/iptc_standard_buffer.h"
#include "imagebase/metadata/metadata_index_error.h"
#include "platform/core/stream_reader.h"
#include "platform/core/text.h"

namespace {

void WriteInt32LE(TStream& stream, uint32_t v) {
  const Byte b[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
  stream.WriteBuffer(b, 4);
}

// Lengths count these bytes and not the UTF-8 ones: an e with an acute accent takes two bytes in
// UTF-8 and one here.
std::vector<Byte> Latin1Bytes(const std::string& utf8) {
  const std::string latin1 = Utf8ToLatin1(utf8);
  return std::vector<Byte>(latin1.begin(), latin1.end());
}

// Smallest stored dataset: its three 32-bit numbers.
constexpr Int64 kMinStoredItem = 12;

constexpr Byte kApplicationRecord = 2, kRecordVersion = 0;
constexpr Byte kDefaultRecordVersion[2] = {0, 2};

}  // namespace

TPxIPTCInfoList::TPxIPTCInfoList() = default;
TPxIPTCInfoList::~TPxIPTCInfoList() = default;

// Guards the edits and the number getters. GetStrings, GetItemData and GetItemLength answer an
// empty value for a bad index instead.
void TPxIPTCInfoList::CheckIndex(Integer idx) const {
  if (idx < 0 || idx >= Count()) RaiseListIndexError(idx);
}

Integer TPxIPTCInfoList::AddStringItem(Integer ARecordNumber, Integer ADataSet, const std::string& Value) {
  const std::vector<Byte> bytes = Latin1Bytes(Value);
  return AddBufferItem(ARecordNumber, ADataSet, bytes.data(), Integer(bytes.size()));
}

Integer TPxIPTCInfoList::AddBufferItem(Integer ARecordNumber, Integer ADataSet, const void* Buffer,
                                       Integer BufferLength) {
  const Byte* p = static_cast<const Byte*>(Buffer);
  // A null buffer or a length of zero or less still adds an item, with no data. The bytes are
  // copied, so the caller keeps its buffer.
  const size_t n = (p && BufferLength > 0) ? size_t(BufferLength) : 0;
  fInfo.push_back({ARecordNumber, ADataSet, Integer(n)});
  fBuffer.emplace_back(p, p + n);
  Changed();
  return Count() - 1;
}

void TPxIPTCInfoList::InsertStringItem(Integer idx, Integer ARecordNumber, Integer ADataSet,
                                       const std::string& Value) {
  // Count() itself is allowed here, unlike in CheckIndex, and appends the item.
  if (idx < 0 || idx > Count()) RaiseListIndexError(idx);
  std::vector<Byte> bytes = Latin1Bytes(Value);
  fInfo.insert(fInfo.begin() + idx, TPxIPTCInfo{ARecordNumber, ADataSet, Integer(bytes.size())});
  fBuffer.insert(fBuffer.begin() + idx, std::move(bytes));
  Changed();
}

std::string TPxIPTCInfoList::GetStrings(Integer idx) const {
  if (idx < 0 || idx >= Count()) return {};
  const auto& b = fBuffer[size_t(idx)];
  return Latin1ToUtf8(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

void TPxIPTCInfoList::SetStrings(Integer idx, const std::string& Value) {
  CheckIndex(idx);
  fBuffer[size_t(idx)] = Latin1Bytes(Value);
  // DataLength repeats the buffer's size and has to follow every replacement of the bytes.
  fInfo[size_t(idx)].DataLength = Integer(fBuffer[size_t(idx)].size());
  Changed();
}

const Byte* TPxIPTCInfoList::GetItemData(Integer idx) const {
  if (idx < 0 || idx >= Count()) return nullptr;
  // Points into the list's own storage, so it must not be used after the item is changed or
  // deleted. An empty item may give nullptr as well; GetItemLength tells how much can be read.
  return fBuffer[size_t(idx)].data();
}

Integer TPxIPTCInfoList::GetItemLength(Integer idx) const {
  if (idx < 0 || idx >= Count()) return 0;
  return Integer(fBuffer[size_t(idx)].size());
}

Integer TPxIPTCInfoList::GetRecordNumber(Integer idx) const {
  CheckIndex(idx);
  return fInfo[size_t(idx)].RecordNumber;
}

void TPxIPTCInfoList::SetRecordNumber(Integer idx, Integer Value) {
  CheckIndex(idx);
  fInfo[size_t(idx)].RecordNumber = Value;
  Changed();
}

Integer TPxIPTCInfoList::GetDataSet(Integer idx) const {
  CheckIndex(idx);
  return fInfo[size_t(idx)].DataSet;
}

void TPxIPTCInfoList::SetDataSet(Integer idx, Integer Value) {
  CheckIndex(idx);
  fInfo[size_t(idx)].DataSet = Value;
  Changed();
}

// Answers the first match, or -1. The same pair of numbers may occur several times, as nothing in
// the list prevents duplicates.
Integer TPxIPTCInfoList::IndexOf(Integer ARecordNumber, Integer ADataSet) const {
  for (size_t i = 0; i < fInfo.size(); ++i)
    if (fInfo[i].RecordNumber == ARecordNumber && fInfo[i].DataSet == ADataSet) return Integer(i);
  return -1;
}

void TPxIPTCInfoList::DeleteItem(Integer idx) {
  CheckIndex(idx);
  fInfo.erase(fInfo.begin() + idx);
  fBuffer.erase(fBuffer.begin() + idx);
  Changed();
}

void TPxIPTCInfoList::Clear() {
  fInfo.clear();
  fBuffer.clear();
  Changed();
}

// A null source leaves the list untouched and unreported; assigning the list to itself copies
// nothing but still counts as a change.
void TPxIPTCInfoList::Assign(const TPxIPTCInfoList* Source) {
  if (!Source) return;
  if (Source != this) {
    fInfo = Source->fInfo;
    fBuffer = Source->fBuffer;
  }
  Changed();
}

// Writes a zero, the count, then for each item its record number, dataset number, length and
// bytes. A list with one item of 5 bytes takes 8 + 12 + 5 = 25 bytes. LoadFromStream must read the
// same order.
void TPxIPTCInfoList::SaveToStream(TStream& Stream) const {
  WriteInt32LE(Stream, 0);
  WriteInt32LE(Stream, uint32_t(Count()));
  for (size_t i = 0; i < fInfo.size(); ++i) {
    WriteInt32LE(Stream, uint32_t(fInfo[i].RecordNumber));
    WriteInt32LE(Stream, uint32_t(fInfo[i].DataSet));
    WriteInt32LE(Stream, uint32_t(fBuffer[i].size()));
    if (!fBuffer[i].empty()) Stream.WriteBuffer(fBuffer[i].data(), Int64(fBuffer[i].size()));
  }
}

void TPxIPTCInfoList::LoadFromStream(TStream& Stream) {
  // The old items go before anything is read, so a failed load leaves an empty list, not the
  // previous one.
  fInfo.clear();
  fBuffer.clear();
  Changed();
  TStreamReader in(Stream);
  uint32_t version = 0, count = 0;
  in.U32LE(version);
  in.U32LE(count);
  // The count is checked against the bytes left before anything is allocated.
  if (in.Failed() || Int64(count) > in.Remaining() / kMinStoredItem) throw EReadError("Stream read error");
  std::vector<Byte> data;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t record = 0, dataset = 0, len = 0;
    in.U32LE(record);
    in.U32LE(dataset);
    // A length above 0x7FFFFFFF would turn negative as an Integer. Any bad item also discards
    // those read before it: the load is all or nothing.
    if (!in.U32LE(len) || len > 0x7FFFFFFF || !in.Block(data, len)) {
      fInfo.clear();
      fBuffer.clear();
      throw EReadError("Stream read error");
    }
    AddBufferItem(Integer(record), Integer(dataset), data.data(), Integer(len));
  }
}

std::vector<Byte> TPxIPTCInfoList::SaveToStandardBuffer(bool WriteHeader) const {
  if (fInfo.empty()) return {};
  TIptcBufferWriter writer(WriteHeader);
  // The record version read with the datasets is theirs and goes where it stood: a version 4
  // record stated as 2, or left without its version, is no longer the record the file held.
  // A bare buffer stands alone in a TIFF tag or a PSD resource, where the application
  // record states its version first: a list without one gets version 2 there.
  bool has_version = false;
  // An empty version dataset does not count as present, because the loop that writes the items
  // skips empty ones and the buffer would then lack a version.
  for (size_t i = 0; i < fInfo.size(); ++i)
    has_version = has_version || (fInfo[i].RecordNumber == kApplicationRecord &&
                                  fInfo[i].DataSet == kRecordVersion && !fBuffer[i].empty());
  if (!WriteHeader && !has_version)
    writer.AddDataset(kApplicationRecord, kRecordVersion, kDefaultRecordVersion, sizeof kDefaultRecordVersion);
  // Items keep their list order. The numbers are narrowed to one byte each, the width the standard
  // format gives them.
  for (size_t i = 0; i < fInfo.size(); ++i) {
    if (fBuffer[i].empty()) continue;
    writer.AddDataset(Byte(fInfo[i].RecordNumber), Byte(fInfo[i].DataSet), fBuffer[i].data(), fBuffer[i].size());
  }
  return writer.Finish();
}

bool TPxIPTCInfoList::LoadFromStandardBuffer(const void* Buffer, Integer BufferLength) {
  fInfo.clear();
  fBuffer.clear();
  const Byte* p = static_cast<const Byte*>(Buffer);
  if (p && BufferLength > 0) {
    // The record number, dataset number and bytes are copied out of each dataset, so the buffer
    // may be released after the call.
    ForEachIptcDataset(p, size_t(BufferLength), [&](const TIptcDataset& d) {
      fInfo.push_back({d.Record, d.DataSet, Integer(d.Length)});
      fBuffer.emplace_back(d.Data, d.Data + d.Length);
    });
  }
  // The list now mirrors what was read, so it does not count as edited. This also holds for a null
  // or empty buffer, which clears the list and answers False.
  fUserChanged = false;
  return !fInfo.empty();
}
