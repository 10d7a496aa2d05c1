// Where each channel of a Photoshop image lives in the container: the reader stores a
// decoded row of channel c, the writer fetches one. Channel c counts the colour channels from
// 0; the one after them, or -1, is the transparency.
#pragma once

#include <vector>

#include "platform/core/types.h"
#include "platform/pximage/bitmap.h"

class TPsdPlanes {
 public:
  // bitmap is already allocated in the format of its mode; depth is the file's (1, 8 or 16).
  TPsdPlanes(TPxBitmap& bitmap, int depth);

  // Whether channel c has a place (others are read and dropped).
  bool Known(int c) const;
  // Whether channel c is the transparency.
  bool IsAlpha(int c) const;

  // Makes what channel c is stored into (the transparency is made on first use), so that
  // Store can then run for different rows on several threads.
  void Prepare(int c);
  // Stores one file row of channel c into row y.
  void Store(int c, int y, const Byte* row);
  // With an index 0 to 255, pixels of that palette index become transparent and the others
  // opaque as their indexes are stored.
  void SetTransparentIndex(int index) { transparent_index_ = index; }

  // Fetches row y of channel c as the file stores it.
  void Fetch(int c, int y, Byte* row) const;

 private:
  TPxBitmap& bitmap_;
  int depth_;
  int colors_;
  bool has_alpha_slot_;
  int transparent_index_ = -1;
};
