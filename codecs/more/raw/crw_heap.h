// The heap of a Canon CRW file: byte order, header length, the signature "HEAPCCDR", then
// nested heaps whose directories close each heap. The walk visits each heap once and goes
// no deeper than a few levels, so a heap pointing at itself or an ancestor ends.
#pragma once

#include <functional>

#include "platform/core/stream.h"
#include "platform/core/types.h"

struct TCiffEntry {
  Word Type = 0;          // the low 14 bits: the kind of record
  Int64 ValuePos = 0;     // stream position of the value
  Cardinal Size = 0;      // bytes of the value (8 for a value held in the entry itself)
  bool BigEndian = false;
};

constexpr int kCiffMaxDepth = 8;

// Calls Visit for every entry of every heap, in file order, a sub-heap's entries right after
// its own entry. MaxEntries limits the entries read from each directory (0: only what fits
// in the heap). Answers False when the stream is no CIFF file. Visit may move the stream.
bool WalkCiffHeap(TStream& Stream, Integer MaxEntries, const std::function<void(const TCiffEntry&)>& Visit);

// True for the record types that are heaps of their own.
bool IsCiffSubHeap(Word Type);
