// The rows of one channel, raw or PackBits, read in blocks of about a megabyte (a row at a
// time would cost a stream call per row) and handed to the caller one by one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/stream_reader.h"
#include "platform/core/types.h"

// Compression words of channel data.
inline constexpr Word kPsdRaw = 0;
inline constexpr Word kPsdPackBits = 1;

using TPsdRowSink = std::function<void(int y, const Byte* row)>;

// Reads count big-endian row byte counts; False when the stream does not hold them.
bool ReadPsdRowCounts(TStreamReader& reader, Int64 count, std::vector<Word>& counts);

class TPsdChannelReader {
 public:
  TPsdChannelReader(TStreamReader& reader, Int64 width, int depth);

  // Reads height rows: PackBits with counts (height entries), raw when counts is nullptr.
  // Every whole row goes to sink; False, with why, when the data ends early or a packed row
  // does not fill its row (that row is still handed over, its missing bytes zero).
  bool Read(const Word* counts, int height, const TPsdRowSink& sink, std::string& why);

 private:
  TStreamReader& reader_;
  size_t row_bytes_;
  std::vector<Byte> block_;
  std::vector<Byte> row_;
};
