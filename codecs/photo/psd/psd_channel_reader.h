// The rows of one channel, raw or PackBits, read in blocks of a few megabytes (a row at a
// time would cost a stream call per row) and unpacked by bands of rows on every processor:
// the file's channels are planes, so a photo's colours are three long runs of rows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/stream_reader.h"
#include "platform/core/types.h"

// Compression words of channel data.
inline constexpr Word kPsdRaw = 0;
inline constexpr Word kPsdPackBits = 1;

// Stores one decoded row; called from several threads at once, for different rows.
using TPsdRowSink = std::function<void(int y, const Byte* row)>;
// Told the rows done so far, on the calling thread, after each block.
using TPsdRowsDone = std::function<void(int rows)>;

// Reads count big-endian row byte counts; False when the stream does not hold them.
bool ReadPsdRowCounts(TStreamReader& reader, Int64 count, std::vector<Word>& counts);

class TPsdChannelReader {
 public:
  TPsdChannelReader(TStreamReader& reader, Int64 width, int depth);

  // Reads height rows: PackBits with counts (height entries), raw when counts is nullptr.
  // Every whole row goes to sink; False, with why, when the data ends early or a packed row
  // does not fill its row (that row is still handed over, its missing bytes zero).
  bool Read(const Word* counts, int height, const TPsdRowSink& sink, const TPsdRowsDone& done, std::string& why);

 private:
  TStreamReader& reader_;
  size_t row_bytes_;
  std::vector<Byte> block_;
  std::vector<size_t> offsets_;
};
