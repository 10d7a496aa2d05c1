// Where a page goes into an existing TIFF: the pointer that will point at it and the
// directory that pointer pointed at before.
#pragma once

#include "platform/core/stream.h"

struct TTiffInsertPoint {
  Int64 Pointer = 0;     // position of the 32-bit offset to rewrite
  Cardinal OldTarget = 0;  // what it held: the page that will follow the new one
  Integer Pages = 0;       // pages in the file before the insert
};

// Walks the chain of the little-endian TIFF at position 0 and finds the pointer of page
// Index (the last pointer when Index is past the last page or negative). False when the
// data do not start with "II", or the chain loops or leaves the data.
bool FindTiffInsertPoint(TStream& Stream, Integer Index, TTiffInsertPoint& Point);
