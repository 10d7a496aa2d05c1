/*
 * Compresses colour indexes into GIF image data. GifLzwEncode takes the rows in coding order,
 * grows the longest string the table already knows, and hands its code to GifCodeWriter, which
 * packs the bits and cuts them into sub-blocks. Encoder and writer share next_free: the writer
 * derives the code width from it, so it must be passed as it stands before the new string is
 * inserted.
 */
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "codecs/photo/lzw/gif_row_order.h"
#include "codecs/photo/lzw/lzw.h"
#include "codecs/photo/lzw/lzw_string_table.h"

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxWidth = 12;
constexpr int kBlockSize = 254;

// Codes packed least significant bit first into data sub-blocks.
class GifCodeWriter {
 public:
  GifCodeWriter(TStream& stream, int min_size)
      : stream_(stream), min_size_(min_size), clear_code_(1 << min_size) {
    SetWidth(min_size + 1);
  }

  int ClearCode() const { return clear_code_; }
  int EndCode() const { return clear_code_ + 1; }

  // Writes code at the current width; then widens the codes once the next free code no
  // longer fits, or narrows them again after a clear code.
  void Put(int code, int next_free, bool cleared) {
    // Fewer than 8 bits are left over from earlier codes, so with one of at most 12 bits the
    // 32-bit store cannot overflow.
    bits_ |= uint32_t(code) << held_;
    held_ += width_;
    while (held_ >= 8) {
      PutByte(Byte(bits_));
      bits_ >>= 8;
      held_ -= 8;
    }
    if (cleared) {
      SetWidth(min_size_ + 1);
    } else if (next_free > max_code_) {
      // At 9 bits max_code_ is 511, so the code put when next_free is 512 still takes 9 bits and
      // the following one takes 10.
      SetWidth(width_ + 1);
    }
  }

  void Finish() {
    if (held_ > 0) PutByte(Byte(bits_));
    bits_ = 0;
    held_ = 0;
    FlushBlock();
    const Byte terminator = 0;
    stream_.Write(&terminator, 1);
  }

 private:
  void SetWidth(int width) {
    width_ = width;
    // At 12 bits the bound is 4096, which next_free never exceeds, so the codes never widen to 13.
    max_code_ = width == kMaxWidth ? kMaxCodes : (1 << width) - 1;
  }
  void PutByte(Byte b) {
    // block_[0] is both the fill count and the length byte that goes out, so data starts at index
    // 1.
    block_[size_t(++block_[0])] = b;
    if (block_[0] == kBlockSize) FlushBlock();
  }
  void FlushBlock() {
    // An empty block would be written as a zero length, which readers take for the terminator.
    if (block_[0] == 0) return;
    stream_.Write(block_.data(), block_[0] + 1);
    block_[0] = 0;
  }

  TStream& stream_;
  int min_size_;
  int clear_code_;
  int width_ = 0;
  int max_code_ = 0;
  uint32_t bits_ = 0;
  int held_ = 0;
  std::array<Byte, kBlockSize + 1> block_{};  // length byte, then the data
};

}  // namespace

void GifLzwEncode(TStream& Stream, Integer Height, Integer Width, Boolean Interlaced,
                  const Byte* FData, Integer BitsPerPixel) {
  // GIF needs a code size of at least 2, even for one-bit images; clear is then 4, end 5 and the
  // first free code 6.
  const int min_size = std::clamp<int>(BitsPerPixel, 2, 8);
  const Byte size_byte = Byte(min_size);
  Stream.Write(&size_byte, 1);

  GifCodeWriter writer(Stream, min_size);
  const int clear_code = writer.ClearCode();
  const int end_code = writer.EndCode();
  // Indexes beyond the colour table would collide with the control codes.
  const Byte index_mask = Byte(clear_code - 1);
  auto table = std::make_unique<LzwStringTable>();
  int next_free = end_code + 1;
  writer.Put(clear_code, next_free, true);

  int prefix = -1;
  if (Width > 0 && Height > 0) {
    const size_t width = size_t(Width);
    for (Integer y : GifRowOrder(Height, Interlaced)) {
      const Byte* row = FData + size_t(y) * width;
      for (size_t x = 0; x < width; ++x) {
        const int c = row[x] & index_mask;
        if (prefix < 0) {
          prefix = c;
          continue;
        }
        const int found = table->Find(prefix, c);
        if (found >= 0) {
          prefix = found;
          continue;
        }
        writer.Put(prefix, next_free, false);
        if (next_free < kMaxCodes) {
          table->Insert(next_free++);
        } else {
          // With all 4096 codes used, this string is not stored; both sides start over, and the
          // clear code itself still goes out at 12 bits.
          table->Clear();
          next_free = end_code + 1;
          writer.Put(clear_code, next_free, true);
        }
        prefix = c;
      }
    }
  }
  // Writes the string still open at the end. Three pixels of index 1 at code size 2 give the codes
  // 4, 1, 6, 5; an empty image gives just 4, 5.
  if (prefix >= 0) writer.Put(prefix, next_free, false);
  writer.Put(end_code, next_free, false);
  writer.Finish();
}
