// How the payloads of the application segments this layer understands are recognised.
// Every check is bounded by the payload's length.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/core/types.h"

// APP2 ICC chunk: "ICC_PROFILE" and a zero byte, the 1-based sequence number, the chunk
// count, then the chunk's bytes.
inline constexpr char kIccChunkSignature[] = "ICC_PROFILE";  // 12 bytes with its zero
constexpr size_t kIccChunkSequenceOffset = 12;
constexpr size_t kIccChunkCountOffset = 13;
constexpr size_t kIccChunkHeaderSize = 14;

inline bool IsIccChunk(const Byte* data, size_t len) {
  return data && len >= kIccChunkHeaderSize &&
         std::memcmp(data, kIccChunkSignature, sizeof kIccChunkSignature) == 0;
}

// APP1 EXIF: the zero-terminated text "Exif".
inline bool IsExifPayload(const Byte* data, size_t len) {
  return data && len >= 5 && std::memcmp(data, "Exif", 5) == 0;
}
