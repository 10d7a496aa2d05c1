#include <array>
#include <memory>

#include "codecs/photo/lzw/lzw.h"
#include "codecs/photo/lzw/lzw_string_table.h"

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
// The table is restarted two codes short of 4,096 so that readers which widen one code
// early never meet a 13-bit code.
constexpr int kTableLimit = 4094;
constexpr int kMinWidth = 9;
constexpr int kMaxWidth = 12;
constexpr size_t kBufferSize = 4096;

// One code stream being written; lives in the caller's id between calls.
class TiffLzwEncoder {
 public:
  explicit TiffLzwEncoder(TStream& out) : out_(out) { Put(kClearCode); }

  void Compress(const Byte* data, size_t count) {
    size_t i = 0;
    if (prefix_ < 0 && count > 0) prefix_ = data[i++];
    int prefix = prefix_;
    for (; i < count; ++i) {
      const int c = data[i];
      const int found = table_.Find(prefix, c);
      if (found >= 0) {
        prefix = found;
        continue;
      }
      Put(prefix);
      if (next_free_ < kTableLimit) {
        table_.Insert(next_free_++);
      } else {
        table_.Clear();
        next_free_ = kFirstFree;
        cleared_ = true;
        Put(kClearCode);
      }
      prefix = c;
    }
    prefix_ = prefix;
  }

  void Finish() {
    if (prefix_ >= 0) Put(prefix_);
    Put(kEndCode);
    if (held_ > 0) PutByte(Byte(bits_ << (8 - held_)));
    Flush();
  }

 private:
  // Writes code most significant bit first; the width grows as soon as the next free code
  // reaches the largest code of the width (early change) and returns to 9 after a clear.
  void Put(int code) {
    bits_ = (bits_ << width_) | uint32_t(code);
    held_ += width_;
    while (held_ >= 8) {
      held_ -= 8;
      PutByte(Byte(bits_ >> held_));
    }
    bits_ &= (1u << held_) - 1;
    if (cleared_) {
      SetWidth(kMinWidth);
      cleared_ = false;
    } else if (next_free_ >= max_code_) {
      SetWidth(width_ + 1);
    }
  }
  void SetWidth(int width) {
    width_ = width;
    max_code_ = width == kMaxWidth ? 4095 : (1 << width) - 1;
  }
  void PutByte(Byte b) {
    buffer_[used_++] = b;
    if (used_ == kBufferSize) Flush();
  }
  void Flush() {
    if (used_ > 0) out_.Write(buffer_.data(), Int64(used_));
    used_ = 0;
  }

  TStream& out_;
  LzwStringTable table_;
  int width_ = kMinWidth;
  int max_code_ = (1 << kMinWidth) - 1;
  int next_free_ = kFirstFree;
  bool cleared_ = false;
  int prefix_ = -1;  // no byte seen yet
  uint32_t bits_ = 0;
  int held_ = 0;
  std::array<Byte, kBufferSize> buffer_;
  size_t used_ = 0;
};

}  // namespace

void TiffLzwEncode(const Byte* indata, Integer inputlen, TStream& outstream, void*& id) {
  if (indata == nullptr) {
    std::unique_ptr<TiffLzwEncoder> encoder(static_cast<TiffLzwEncoder*>(id));
    if (encoder) encoder->Finish();
    return;
  }
  if (id == nullptr) id = std::make_unique<TiffLzwEncoder>(outstream).release();
  static_cast<TiffLzwEncoder*>(id)->Compress(indata, inputlen > 0 ? size_t(inputlen) : 0);
}
