#include "codecs/photo/psd/psd_channel_reader.h"

#include <algorithm>
#include <cstring>

#include "codecs/photo/psd/psd_format.h"
#include "codecs/photo/psd/psd_packbits.h"

namespace {

constexpr Int64 kBlockBytes = Int64(1) << 20;
constexpr char kEndsEarly[] = "PSD: the image data ends early";

}  // namespace

bool ReadPsdRowCounts(TStreamReader& reader, Int64 count, std::vector<Word>& counts) {
  std::vector<Byte> raw;
  if (count < 0 || !reader.Block(raw, count * 2)) return false;
  counts.resize(size_t(count));
  for (size_t i = 0; i < counts.size(); ++i) counts[i] = Word((raw[2 * i] << 8) | raw[2 * i + 1]);
  return true;
}

TPsdChannelReader::TPsdChannelReader(TStreamReader& reader, Int64 width, int depth)
    : reader_(reader), row_bytes_(size_t(PsdRowBytes(width, depth))), row_(row_bytes_) {}

bool TPsdChannelReader::Read(const Word* counts, int height, const TPsdRowSink& sink, std::string& why) {
  for (int y = 0; y < height;) {
    // The rows of this block and the bytes they take.
    int rows = 0;
    Int64 need = 0;
    do {
      need += counts ? Int64(counts[y + rows]) : Int64(row_bytes_);
      ++rows;
    } while (y + rows < height && need < kBlockBytes);
    const Int64 got = std::min(need, reader_.Remaining());
    if (!reader_.Block(block_, got)) {
      why = kEndsEarly;
      return false;
    }
    size_t at = 0;
    for (int i = 0; i < rows; ++i, ++y) {
      const size_t len = counts ? counts[y] : row_bytes_;
      if (at + len > block_.size()) {
        why = kEndsEarly;
        return false;
      }
      if (!counts) {
        sink(y, block_.data() + at);
      } else {
        const size_t filled = UnpackBitsRow(block_.data() + at, len, row_.data(), row_bytes_);
        if (filled < row_bytes_) std::memset(row_.data() + filled, 0, row_bytes_ - filled);
        sink(y, row_.data());
        if (filled < row_bytes_) {
          why = "PSD: a compressed row is damaged (it does not fill its row)";
          return false;
        }
      }
      at += len;
    }
    if (got < need) {
      why = kEndsEarly;
      return false;
    }
  }
  return true;
}
