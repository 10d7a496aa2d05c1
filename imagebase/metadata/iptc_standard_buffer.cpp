#include "imagebase/metadata/iptc_standard_buffer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr Byte kIptcResourceId[6] = {'8', 'B', 'I', 'M', 0x04, 0x04};
constexpr size_t kDatasetHeaderSize = 5;
constexpr size_t kLongLengthLimit = 0x8000;

uint32_t BigEndian(const Byte* p, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// The IPTC resource's data inside a Photoshop block: after the identifier come a Pascal
// name padded to an even size and the 4-byte data size. Answers false when there is none.
bool FindIptcResource(const Byte* buffer, size_t length, size_t& begin, size_t& end) {
  const Byte* found = std::search(buffer, buffer + length, std::begin(kIptcResourceId), std::end(kIptcResourceId));
  if (found == buffer + length) return false;
  size_t pos = size_t(found - buffer) + sizeof kIptcResourceId;
  if (pos >= length) return false;
  pos += (size_t(buffer[pos]) + 2) & ~size_t(1);
  if (pos > length || length - pos < 4) return false;
  const size_t size = BigEndian(buffer + pos, 4);
  begin = pos + 4;
  end = begin + std::min(size, length - begin);
  return true;
}

}  // namespace

void ForEachIptcDataset(const Byte* buffer, size_t length,
                        const std::function<void(const TIptcDataset&)>& visit) {
  if (!buffer || length == 0) return;
  size_t pos = 0, end = length;
  if (length >= sizeof kPhotoshopSignature - 1 &&
      std::memcmp(buffer, kPhotoshopSignature, sizeof kPhotoshopSignature - 1) == 0 &&
      !FindIptcResource(buffer, length, pos, end))
    return;
  // Writers differ in what precedes the first dataset; a run of tag markers means the
  // last of them starts it.
  while (pos < end && buffer[pos] != kIptcTagMarker) ++pos;
  while (pos + 1 < end && buffer[pos + 1] == kIptcTagMarker) ++pos;

  while (pos < end && buffer[pos] == kIptcTagMarker && end - pos >= kDatasetHeaderSize) {
    TIptcDataset d;
    d.Record = buffer[pos + 1];
    d.DataSet = buffer[pos + 2];
    size_t data_pos = pos + kDatasetHeaderSize;
    size_t len = BigEndian(buffer + pos + 3, 2);
    if (len & 0x8000) {
      // Extended form: the low bits count the length bytes that follow.
      const size_t count = len & 0x7FFF;
      if (count == 0 || count > 4 || end - data_pos < count) return;
      len = BigEndian(buffer + data_pos, count);
      data_pos += count;
    }
    if (len > end - data_pos) return;
    d.Data = buffer + data_pos;
    d.Length = len;
    visit(d);
    pos = data_pos + len;
  }
}

TIptcBufferWriter::TIptcBufferWriter(bool with_header) : with_header_(with_header) {
  if (with_header_) {
    // Signature, resource identifier, empty name; Finish patches the size behind them.
    out_.assign(kPhotoshopHeaderSize, 0);
    std::memcpy(out_.data(), kPhotoshopSignature, sizeof kPhotoshopSignature);
    std::memcpy(out_.data() + sizeof kPhotoshopSignature, kIptcResourceId, sizeof kIptcResourceId);
  }
}

void TIptcBufferWriter::AddDataset(Byte record, Byte dataset, const Byte* data, size_t length) {
  const size_t before = out_.size();
  out_.push_back(kIptcTagMarker);
  out_.push_back(record);
  out_.push_back(dataset);
  if (length < kLongLengthLimit) {
    out_.push_back(Byte(length >> 8));
    out_.push_back(Byte(length));
  } else {
    out_.insert(out_.end(), {Byte(0x80), Byte(0x04), Byte(length >> 24), Byte(length >> 16), Byte(length >> 8), Byte(length)});
  }
  out_.insert(out_.end(), data, data + length);
  resource_size_ += out_.size() - before;
}

std::vector<Byte> TIptcBufferWriter::Finish() {
  if (with_header_) {
    // Photoshop resources are padded to an even size; the size field does not count the pad.
    if (out_.size() % 2) out_.push_back(0);
    const uint32_t size = uint32_t(resource_size_);
    Byte* p = out_.data() + kPhotoshopResourceSizeOffset;
    p[0] = Byte(size >> 24);
    p[1] = Byte(size >> 16);
    p[2] = Byte(size >> 8);
    p[3] = Byte(size);
  }
  return std::move(out_);
}
