// PackBits, the run-length coding of Photoshop rows: a header byte n of 0 to 127 is followed
// by n + 1 literal bytes, -127 to -1 by one byte repeated 1 - n times; -128 does nothing.
#pragma once

#include <cstddef>

#include "platform/core/types.h"

// Unpacks src into dest, never writing past dest_len bytes nor reading past src_len.
// Answers the bytes written.
size_t UnpackBitsRow(const Byte* src, size_t src_len, Byte* dest, size_t dest_len);

// The most bytes PackBitsRow writes for len bytes.
constexpr size_t PackBitsBound(size_t len) { return len + (len + 127) / 128; }

// Packs len bytes into out (PackBitsBound(len) bytes long): runs of 4 to 128 equal bytes
// become repeat pairs, everything else literal blocks of at most 128 bytes. Answers the
// bytes written.
size_t PackBitsRow(const Byte* src, size_t len, Byte* out);
