// The byte form IPTC datasets travel in: tag marker 0x1C, record, dataset, a 2-byte length
// (or 0x80 0x04 and a 4-byte length from 0x8000 up), the data; optionally inside a
// "Photoshop 3.0" image-resource block (resource 0x0404), as a JPEG APP13 holds them.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/core/types.h"

constexpr Byte kIptcTagMarker = 0x1C;
inline constexpr char kPhotoshopSignature[] = "Photoshop 3.0";  // 14 bytes with its zero
constexpr size_t kPhotoshopHeaderSize = 26;
constexpr size_t kPhotoshopResourceSizeOffset = 22;

struct TIptcDataset {
  Byte Record = 0;
  Byte DataSet = 0;
  const Byte* Data = nullptr;
  size_t Length = 0;
};

// Calls visit for every dataset found, in order. A malformed dataset ends the walk; what
// came before it has been visited. Never reads outside the buffer.
void ForEachIptcDataset(const Byte* buffer, size_t length,
                        const std::function<void(const TIptcDataset&)>& visit);

class TIptcBufferWriter {
 public:
  // With the header the datasets form the IPTC resource of a Photoshop block; without
  // it they stand bare.
  explicit TIptcBufferWriter(bool with_header);
  void AddDataset(Byte record, Byte dataset, const Byte* data, size_t length);
  // The buffer; with the header, padded to an even length and the resource size set.
  std::vector<Byte> Finish();

 private:
  std::vector<Byte> out_;
  bool with_header_;
  size_t resource_size_ = 0;
};
