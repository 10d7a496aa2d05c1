#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/photo/lzw/gif_row_order.h"
#include "codecs/photo/lzw/lzw.h"

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxWidth = 12;

// Codes packed least significant bit first, taken from the data sub-blocks as they come:
// no copy of the image's data is made, whatever its size.
class GifCodeReader {
 public:
  explicit GifCodeReader(TStream& stream) : stream_(stream) {}

  bool Read(int width, int& code) {
    while (held_ < width) {
      if (pos_ == end_ && !NextBlock()) return false;
      bits_ |= uint32_t(block_[pos_++]) << held_;
      held_ += 8;
    }
    code = int(bits_ & ((1u << width) - 1));
    bits_ >>= width;
    held_ -= width;
    return true;
  }
  // A whole byte still unread: the coder stopped before its data did. (Fewer than 8 bits
  // are ever held back from a read.)
  bool DataLeft() { return pos_ < end_ || NextBlock(); }
  // Moves past the rest of the sub-blocks and their terminator.
  void SkipRest() {
    while (NextBlock()) {
    }
  }
  bool Empty() { return !DataLeft(); }

 private:
  bool NextBlock() {
    if (ended_) return false;
    Byte length = 0;
    if (stream_.Read(&length, 1) != 1 || length == 0) {
      ended_ = true;
      return false;
    }
    const Int64 got = stream_.Read(block_, length);
    if (got != length) ended_ = true;  // the stream ends inside the block: what came counts
    pos_ = 0;
    end_ = size_t(std::max<Int64>(got, 0));
    return end_ > 0;
  }

  TStream& stream_;
  Byte block_[255];
  size_t pos_ = 0, end_ = 0;
  uint32_t bits_ = 0;
  int held_ = 0;
  bool ended_ = false;
};

// The string table; entry c is the string of prefix[c] followed by suffix[c].
struct GifStringTable {
  std::array<uint16_t, kMaxCodes> prefix{};
  std::array<Byte, kMaxCodes> suffix{};
  std::array<Byte, kMaxCodes> first{};
  std::array<uint16_t, kMaxCodes> length{};
};

// Decoded pixels in coding order; bytes past the image's pixel count are dropped.
class PixelSink {
 public:
  PixelSink(Byte* out, size_t limit) : out_(out), limit_(limit) {}
  void Put(const GifStringTable& t, int code, int clear_code) {
    const size_t len = t.length[size_t(code)];
    if (pos_ + len <= limit_) {
      Byte* p = out_ + pos_ + len;
      while (code >= clear_code) {
        *--p = t.suffix[size_t(code)];
        code = t.prefix[size_t(code)];
      }
      *--p = Byte(code);
      pos_ += len;
      return;
    }
    // The string runs past the image: only its head is kept.
    std::array<Byte, kMaxCodes> stack;
    Byte* p = stack.data() + len;
    while (code >= clear_code) {
      *--p = t.suffix[size_t(code)];
      code = t.prefix[size_t(code)];
    }
    *--p = Byte(code);
    const size_t room = limit_ - std::min(pos_, limit_);
    std::memcpy(out_ + pos_, stack.data(), std::min(room, len));
    pos_ = limit_;
  }
  size_t Count() const { return pos_; }

 private:
  Byte* out_;
  size_t limit_;
  size_t pos_ = 0;
};

enum class LzwOutcome { Done, Failed };

LzwOutcome DecodeCodes(GifCodeReader& reader, int min_size, PixelSink& sink) {
  const int clear_code = 1 << min_size;
  const int end_code = clear_code + 1;
  auto table = std::make_unique<GifStringTable>();
  for (int c = 0; c < clear_code; ++c) {
    table->suffix[size_t(c)] = Byte(c);
    table->first[size_t(c)] = Byte(c);
    table->length[size_t(c)] = 1;
  }
  // Data that does not open with a clear code starts from the table a clear would give.
  int width = min_size + 1;
  int next_free = end_code + 1;
  int limit = 1 << width;
  int prev = -1;
  int code = 0;
  if (!reader.Read(width, code)) return LzwOutcome::Done;
  for (;;) {
    if (code == end_code) return LzwOutcome::Done;
    if (code == clear_code) {
      width = min_size + 1;
      next_free = end_code + 1;
      limit = 1 << width;
      do {
        if (!reader.Read(width, code)) return LzwOutcome::Done;
      } while (code == clear_code);
      if (code == end_code) return reader.DataLeft() ? LzwOutcome::Failed : LzwOutcome::Done;
      prev = -1;
    }
    if (prev < 0) {
      if (code >= next_free) code = 0;
      sink.Put(*table, code, clear_code);
    } else if (code <= next_free) {
      if (next_free < kMaxCodes) {
        // A code equal to the free one names the string being defined: the previous string
        // plus its own first byte.
        const int head = code < next_free ? code : prev;
        table->prefix[size_t(next_free)] = uint16_t(prev);
        table->suffix[size_t(next_free)] = table->first[size_t(head)];
        table->first[size_t(next_free)] = table->first[size_t(prev)];
        table->length[size_t(next_free)] = uint16_t(table->length[size_t(prev)] + 1);
        ++next_free;
        if (next_free == limit && width < kMaxWidth) {
          ++width;
          limit <<= 1;
        }
      }
      // With the table full the coder may go on without a clear code; the table then
      // stays as it is.
      sink.Put(*table, code, clear_code);
    } else {
      return LzwOutcome::Failed;
    }
    prev = code;
    if (!reader.Read(width, code)) return LzwOutcome::Done;
  }
}

}  // namespace

void GifLzwDecode(TStream& Stream, Integer Height, Integer Width, Boolean Interlaced, Byte* FData) {
  const Int64 start = Stream.Position();
  Byte min_size = 0;
  if (Stream.Read(&min_size, 1) != 1 || min_size < 2 || min_size > 9) {
    Stream.SetPosition(start);
    return;
  }
  GifCodeReader reader(Stream);
  if (reader.Empty()) return;  // no data: the pixels stay as they are

  const size_t width = Width > 0 ? size_t(Width) : 0;
  const size_t pixels = Height > 0 ? width * size_t(Height) : 0;
  std::vector<Byte> coded_order;
  if (Interlaced) coded_order.resize(pixels);
  PixelSink sink(Interlaced ? coded_order.data() : FData, pixels);

  if (DecodeCodes(reader, min_size, sink) == LzwOutcome::Failed) {
    Stream.SetPosition(start);
    return;
  }
  reader.SkipRest();
  if (!Interlaced || width == 0) return;
  const std::vector<Integer> rows = GifRowOrder(Height, true);
  const size_t decoded = sink.Count();
  for (size_t i = 0; i * width < decoded; ++i)
    std::memcpy(FData + size_t(rows[i]) * width, coded_order.data() + i * width,
                std::min(width, decoded - i * width));
}
