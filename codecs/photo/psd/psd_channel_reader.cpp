/*
 * Rows of one channel are gathered into a block, fetched with one stream call, unpacked in bands
 * and passed to the sink. Packed rows need the counts from ReadPsdRowCounts first, as only these
 * tell where each row starts. The block and its offsets are members kept between passes, and the
 * bands only read them.
 */
#include "codecs/photo/psd/psd_channel_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "codecs/photo/psd/psd_format.h"
#include "codecs/photo/psd/psd_packbits.h"
#include "platform/pximage/row_parallel.h"

namespace {

constexpr Int64 kBlockBytes = Int64(8) << 20;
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
    : reader_(reader), row_bytes_(size_t(PsdRowBytes(width, depth))) {}

bool TPsdChannelReader::Read(const Word* counts, int height, const TPsdRowSink& sink, const TPsdRowsDone& done,
                             std::string& why) {
  for (int y = 0; y < height;) {
    // The rows of this block and where each starts in it.
    offsets_.assign(1, 0);
    Int64 need = 0;
    int rows = 0;
    // At least one row is taken, so a row longer than the limit still moves on. Raw rows of 3000
    // bytes close a block after 2797 rows, at 8391000 bytes.
    do {
      need += counts ? Int64(counts[y + rows]) : Int64(row_bytes_);
      offsets_.push_back(size_t(need));
      ++rows;
    } while (y + rows < height && need < kBlockBytes);
    const Int64 got = std::min(need, reader_.Remaining());
    // The block only grows: zeroing it again for every block cost as much as unpacking.
    if (block_.size() < size_t(got)) block_.resize(size_t(got));
    // After a short read, offsets 0, 100, 250, 400 with 300 bytes got leave two whole rows.
    if (!reader_.Bytes(block_.data(), got)) {
      why = kEndsEarly;
      return false;
    }
    // Only rows whose data the file holds whole are decoded.
    const int whole = int(std::upper_bound(offsets_.begin() + 1, offsets_.end(), size_t(got)) - offsets_.begin()) - 1;
    std::atomic<bool> damaged{false};
    const int first = y;
    PxForRowBands(whole, 0, [&](int from, int count) {
      // Each band unpacks into its own row, while raw rows go out straight from the block.
      std::vector<Byte> row(counts ? row_bytes_ : 0);
      for (int i = from; i < from + count; ++i) {
        const Byte* data = block_.data() + offsets_[size_t(i)];
        if (!counts) {
          sink(first + i, data);
          continue;
        }
        const size_t len = offsets_[size_t(i) + 1] - offsets_[size_t(i)];
        const size_t filled = UnpackBitsRow(data, len, row.data(), row_bytes_);
        if (filled < row_bytes_) {
          std::memset(row.data() + filled, 0, row_bytes_ - filled);
          damaged = true;
        }
        sink(first + i, row.data());
      }
    }, 64);
    y += whole;
    // Rows delivered before a failure are reported too.
    if (done) done(y);
    if (damaged) {
      why = "PSD: a compressed row is damaged (it does not fill its row)";
      return false;
    }
    if (whole < rows) {
      why = kEndsEarly;
      return false;
    }
  }
  return true;
}
