#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/photo/ccitt/ccitt_bit_reader.h"
#include "codecs/photo/lzw/lzw.h"

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
constexpr int kMaxCodes = 4096;
constexpr int kMinWidth = 9;
constexpr int kMaxWidth = 12;
// The room whole-block copies may write past a string.
constexpr size_t kSpare = 16;
// Decoded bytes kept behind the next line when the buffer is moved down, as sources for
// strings that recur.
constexpr size_t kHistory = size_t(16) << 10;

// One strip being decoded; lives in the caller's Id between lines.
struct TiffLzwState {
  // Reads the codes and holds the strip's position; kept from code to code, so that one
  // load of its window serves several.
  ccitt::BitReader reader{nullptr, 0, 0, false};
  int width = kMinWidth;
  int next_free = kFirstFree;
  int prev = -1;
  bool failed = false;
  bool ended = false;

  // Decoded bytes: out[start, ready) not yet handed out, and before start some that were;
  // base is the strip position of out[0]. Bytes here never change once written: lines are
  // handed out as copies in `line`, which the caller may change (the predictor is undone
  // in place).
  std::unique_ptr<Byte[]> out;
  size_t capacity = 0;
  size_t ready = 0;
  size_t start = 0;
  uint64_t base = 0;
  std::unique_ptr<Byte[]> line;
  size_t line_capacity = 0;
  // Where in the strip each code's string was last written, or -1: a string is the same
  // bytes wherever it stands, so while that place is still in the buffer it is copied
  // from there instead of rebuilt along its chain of prefixes one byte at a time.
  std::array<int64_t, kMaxCodes> where;

  // Entry c is the string of prefix[c] followed by suffix[c]; entries below 256 are the
  // single bytes.
  std::array<uint16_t, kMaxCodes> prefix{};
  std::array<Byte, kMaxCodes> suffix{};
  std::array<Byte, kMaxCodes> first{};
  std::array<uint16_t, kMaxCodes> length{};

  TiffLzwState() {
    where.fill(-1);
    for (int c = 0; c < 256; ++c) {
      suffix[size_t(c)] = Byte(c);
      first[size_t(c)] = Byte(c);
      length[size_t(c)] = 1;
    }
  }

  // The next code, most significant bit first; false when the strip has no whole code left.
  bool ReadCode(int& code) {
    if (!reader.Holds(width)) return false;
    code = int(reader.Peek32() >> (32 - width));
    reader.Skip(width);
    return true;
  }

  // Room for n more bytes and the spare 16 that whole-block copies may write past them.
  void Reserve(size_t n) {
    if (ready + n + kSpare > capacity) MakeRoom(n);
  }

  // Moves the bytes still wanted (those not handed out, and the last kHistory before
  // them) down, and grows the buffer unless that leaves at least half of it free, so that
  // moves stay rare.
  [[gnu::noinline]] void MakeRoom(size_t n) {
    const size_t keep = std::min(start, ready > kHistory ? ready - kHistory : 0);
    if (keep > 0) {
      std::memmove(out.get(), out.get() + keep, ready - keep);
      base += keep;
      ready -= keep;
      start -= keep;
    }
    if (ready + n + kSpare <= capacity / 2) return;
    const size_t grown = std::max({capacity * 2, 2 * (ready + n + kSpare), size_t(kMaxCodes)});
    std::unique_ptr<Byte[]> bigger(new Byte[grown]);
    if (ready) std::memcpy(bigger.get(), out.get(), ready);
    out = std::move(bigger);
    capacity = grown;
  }

  void Emit(int code) {
    const size_t len = length[size_t(code)];
    Reserve(len);
    Byte* dst = out.get() + ready;
    const int64_t here = int64_t(base + ready);
    const int64_t from = where[size_t(code)];
    if (code < 256) {
      *dst = Byte(code);
    } else if (from >= int64_t(base) && here - from >= int64_t(len)) {
      // The earlier copy ends before this one starts, so the len bytes wanted are read
      // before anything is written over them; bytes past len are overwritten by the
      // strings that follow.
      const Byte* src = out.get() + (from - int64_t(base));
      for (size_t i = 0; i < len; i += 16) std::memmove(dst + i, src + i, 16);
    } else {
      Byte* p = dst + len;
      int c = code;
      while (c > 255) {
        *--p = suffix[size_t(c)];
        c = prefix[size_t(c)];
      }
      *--p = Byte(c);
    }
    where[size_t(code)] = here;
    ready += len;
  }

  // Adds prev's string plus one byte; the codes widen one code early, as TIFF writers do.
  bool AddEntry(Byte byte) {
    if (next_free >= kMaxCodes) return false;
    const size_t e = size_t(next_free);
    prefix[e] = uint16_t(prev);
    suffix[e] = byte;
    first[e] = first[size_t(prev)];
    length[e] = uint16_t(length[size_t(prev)] + 1);
    // prev's string was the last one written, and the next one starts with byte.
    where[e] = where[size_t(prev)];
    ++next_free;
    if (next_free == (1 << width) - 1 && width < kMaxWidth) ++width;
    return true;
  }

  // Decodes until `line` bytes are ready; false on corrupt data or a strip that ends first.
  bool Fill(size_t line) {
    while (ready - start < line) {
      if (ended) return false;
      int code;
      if (!ReadCode(code)) return false;
      if (code == kClearCode) {
        next_free = kFirstFree;
        width = kMinWidth;
        do {  // repeated clear codes change nothing more
          if (!ReadCode(code)) return false;
        } while (code == kClearCode);
        if (code == kEndCode) {
          ended = true;
          continue;
        }
        if (code >= kFirstFree) return false;
        Emit(code);
        prev = code;
      } else if (code == kEndCode) {
        ended = true;
      } else if (prev < 0) {
        // A strip that does not open with a clear code: its first code only sets the
        // previous string.
        if (code >= next_free) return false;
        Emit(code);
        prev = code;
      } else if (code < next_free) {
        if (!AddEntry(first[size_t(code)])) return false;
        Emit(code);
        prev = code;
      } else if (code == next_free) {
        if (!AddEntry(first[size_t(prev)])) return false;
        Emit(code);
        prev = code;
      } else {
        return false;
      }
    }
    return true;
  }

  Byte* NextLine(size_t bytes) {
    if (failed) return nullptr;
    if (!Fill(bytes)) {
      failed = true;
      return nullptr;
    }
    if (line_capacity < bytes) {
      line.reset(new Byte[bytes]);
      line_capacity = bytes;
    }
    std::memcpy(line.get(), out.get() + start, bytes);
    start += bytes;
    return line.get();
  }
};

}  // namespace

Byte* TiffLzwDecode(const Byte* CompBuf, Integer CompLen, Integer LineSize, void*& Id,
                    Integer FillOrder) {
  if (CompBuf == nullptr) {
    std::unique_ptr<TiffLzwState> done(static_cast<TiffLzwState*>(Id));
    return nullptr;
  }
  if (LineSize <= 0) return nullptr;
  if (Id == nullptr) {
    auto state = std::make_unique<TiffLzwState>();
    state->reader = ccitt::BitReader(CompBuf, CompLen, 0, FillOrder == 2);
    Id = state.release();
  }
  return static_cast<TiffLzwState*>(Id)->NextLine(size_t(LineSize));
}
