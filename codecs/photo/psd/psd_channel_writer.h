// Channel data as the writer stores it: PackBits rows behind a table of row byte counts, or
// raw rows where a packed row could overflow the 16-bit count (rows wider than about 64 KB).
#pragma once

#include <functional>
#include <vector>

#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

class TPsdChannelWriter {
 public:
  TPsdChannelWriter(TStream& stream, TProgressRec& progress, const TPxBitmap& bitmap, int depth);

  // One compression word and one row table for all the channels (the merged image).
  // after_channel(i) runs after the i-th channel. False when the stream failed.
  bool WriteMerged(const std::vector<int>& channels, const std::function<void(size_t)>& after_channel);
  // One channel of a layer with its own compression word and table; length receives the
  // bytes written.
  bool WriteLayerChannel(int channel, Int64& length);

 private:
  bool WriteBlock(const std::vector<int>& channels, const std::function<void(size_t)>& after_channel);
  bool Put(const void* data, size_t size);
  bool Flush();

  TStream& stream_;
  TProgressRec& progress_;
  const TPxBitmap& bitmap_;
  int depth_;
  size_t row_bytes_;
  bool packed_;
  std::vector<Byte> out_;
};
