#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/photo/ccitt/ccitt.h"
#include "codecs/photo/ccitt/ccitt_codes.h"
#include "codecs/photo/ccitt/ccitt_row_bits.h"
#include "codecs/photo/ccitt/ccitt_run_decoder.h"

namespace ccitt {

namespace {

// Decoded rows hold 1 for white.
constexpr int kWhiteBit = 1;
Colour Other(Colour c) { return c == kWhite ? kBlack : kWhite; }

struct ModeCode {
  int mode;  // -1: no mode code here
  int bits;
};

ModeCode PeekMode(const BitReader& reader, bool fill_allowed) {
  const uint32_t window = reader.Peek32();
  const ModeEntry& e = GetTables().mode[window >> (32 - kModeLookupBits)];
  if (e.bits == 0) return {-1, 0};
  if (e.mode != kModeFill || !fill_allowed) return {e.mode, e.bits};
  // Fill zeros before an end of line: everything up to and with the next one bit.
  if (window != 0) return {kModeEndOfLine, std::countl_zero(window) + 1};
  BitReader probe = reader;
  int zeros = 0;
  while (!probe.AtEnd() && probe.ReadBit() == 0) ++zeros;
  return {kModeEndOfLine, zeros + 1};
}

// Uncompressed mode (T.4 annex): k zeros and a one are k white pixels and a black one for
// k up to 4; five zeros and a one are five white pixels; six to ten zeros and a one leave the
// mode after k - 6 white pixels, the next bit giving the colour that follows.
int DecodeUncompressed(BitReader& reader, Byte* row, int width, int pos, Colour& colour) {
  while (!reader.AtEnd() && pos < width) {
    int zeros = 0;
    while (!reader.AtEnd() && reader.ReadBit() == 0) ++zeros;
    if (zeros <= 4) {
      PaintRun(row, pos + zeros, pos + zeros + 1, width, 0);
      pos += zeros + 1;
    } else if (zeros == 5) {
      pos += 5;
    } else {
      if (zeros <= 10) pos += zeros - 6;
      colour = reader.ReadBit() ? kBlack : kWhite;
      break;
    }
  }
  return pos;
}

// The reference row's changing elements, in order: even entries turn white to black, odd
// ones black to white. Three copies of width follow, so that b1 and b2 can always be read.
class ReferenceChanges {
 public:
  // The list lives on from row to row of the thread, so rows cost no allocation.
  ReferenceChanges(const Byte* ref, int width) : changes_(Storage()) {
    if (changes_.size() < size_t(width) + 4) changes_.resize(size_t(width) + 4);
    const int n = RowChanges(ref, width, kWhiteBit, changes_.data());
    std::fill_n(changes_.begin() + n, 3, width);
  }

  // b1 and b2 for a0 (below width) and its colour. The search starts where the last one
  // ended: a0 normally only moves right.
  ChangingElements Find(int a0, Colour colour) {
    while (cursor_ > 0 && changes_[cursor_ - 1] > a0) --cursor_;
    while (changes_[cursor_] <= a0) ++cursor_;
    size_t i = cursor_;
    if ((i & 1) != (colour == kWhite ? 0u : 1u)) ++i;
    return {changes_[i], changes_[i + 1]};
  }

 private:
  static std::vector<int>& Storage() {
    thread_local std::vector<int> storage;
    return storage;
  }

  std::vector<int>& changes_;
  size_t cursor_ = 0;
};

void DecodeRow2D(BitReader& reader, Byte* row, int width, const Byte* ref, bool fill_allowed) {
  ReferenceChanges changes(ref, width);
  int a0 = -1;
  Colour colour = kWhite;
  bool first_code = true;
  while (a0 < width && !reader.AtEnd()) {
    const ModeCode m = PeekMode(reader, fill_allowed);
    if (m.mode >= kVerticalL3 && m.mode <= kVerticalR3) {
      // Vertical codes make up most of a page: they come first, off the switch.
      reader.Skip(m.bits);
      const int b1 = changes.Find(a0, colour).b1;
      const int a1 = b1 + m.mode - kVertical0;
      if (colour == kBlack) PaintRun(row, std::max(a0, 0), a1, width, 0);
      a0 = std::max(a1, -1);
      colour = Other(colour);
      first_code = false;
      continue;
    }
    if (m.mode < 0) {
      reader.Skip(1);
      continue;
    }
    const uint64_t code_start = reader.Position();
    reader.Skip(m.bits);
    const int start = std::max(a0, 0);
    switch (m.mode) {
      case kModeFill:
        continue;  // fill is no code: an end of line after it still opens the row
      case kModeEndOfLine:
        if (first_code) {
          // A tag bit says how the row is coded.
          if (reader.ReadBit()) {
            DecodeRuns1D(reader, row, width);
            return;
          }
          break;
        }
        if (colour == kBlack) PaintRun(row, start, width, width, 0);
        reader.SetPosition(code_start);
        return;
      case kModePass: {
        const int b2 = changes.Find(a0, colour).b2;
        if (colour == kBlack) PaintRun(row, start, b2, width, 0);
        a0 = b2;
        break;
      }
      case kModeHorizontal: {
        const int run1 = ReadFullRun(reader, colour);
        const int run2 = ReadFullRun(reader, Other(colour));
        const int a1 = std::min(start + std::max(run1, 0), width);
        const int a2 = std::min(a1 + std::max(run2, 0), width);
        PaintRun(row, colour == kBlack ? start : a1, colour == kBlack ? a1 : a2, width, 0);
        a0 = a2;
        break;
      }
      case kModeExtension1D:
      case kModeExtension2D:
        a0 = DecodeUncompressed(reader, row, width, start, colour);
        break;
      default: {  // vertical
        const int b1 = changes.Find(a0, colour).b1;
        const int a1 = b1 + m.mode - kVertical0;
        if (colour == kBlack) PaintRun(row, start, a1, width, 0);
        a0 = std::max(a1, -1);
        colour = Other(colour);
      }
    }
    first_code = false;
  }
}

}  // namespace

}  // namespace ccitt

Integer DecodeFaxRow2D(Byte* Row, const Byte* Data, Integer DataLen, Integer Width, Byte* RefRow,
                       Integer BitPos, Integer FillOrder, Boolean FillAllowed) {
  ccitt::BitReader reader(Data, DataLen, BitPos, FillOrder == 2);
  if (Width <= 0) return Integer(reader.Position());
  const size_t bytes = size_t(ccitt::RowBytes(Width));
  std::memset(Row, 0xFF, bytes);
  ccitt::DecodeRow2D(reader, Row, Width, RefRow, FillAllowed);
  std::memcpy(RefRow, Row, bytes);
  return Integer(reader.Position());
}
