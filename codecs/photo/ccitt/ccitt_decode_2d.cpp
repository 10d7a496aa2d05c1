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

// modes: the tables' mode codes, looked up once per row rather than per code.
ModeCode PeekMode(const BitReader& reader, bool fill_allowed, const ModeEntry* modes) {
  const uint32_t window = reader.Peek32();
  const ModeEntry& e = modes[window >> (32 - kModeLookupBits)];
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

// A reference row's changing elements, in order: even entries turn white to black, odd
// ones black to white, and three copies of width follow, so that b1 and b2 can always be
// read.
class ReferenceChanges {
 public:
  explicit ReferenceChanges(const int* changes) : changes_(changes) {}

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
  const int* changes_;
  size_t cursor_ = 0;
};

// Paints the black runs of the row being decoded and notes its changing elements as they
// come, so that the next row needs no search of these bits. Runs that do not come in order
// from left to right (only damaged data paint over or before an earlier run), and the
// pixels of one-dimensional and uncompressed codes, leave the list to be found from the
// finished row's bits instead.
class ChangeRecorder {
 public:
  ChangeRecorder(Byte* row, int width, int* out) : row_(row), width_(width), start_(out), out_(out) {}

  // Called for nearly every code: kept inline in the decoding loop. While the runs come in
  // order they are only noted, and painted from the list once the row is done.
  [[gnu::always_inline]] void Black(int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, width_);
    if (from >= to) return;
    if (!in_order_) {
      PaintRun(row_, from, to, width_, 0);
      return;
    }
    if (from > end_) {
      *out_++ = from;
    } else if (from == end_) {
      --out_;  // continues the last run, whose end was noted (it lies below width)
    } else {
      Unrecorded();
      PaintRun(row_, from, to, width_, 0);
      return;
    }
    end_ = to;
    if (to < width_) *out_++ = to;
  }

  Byte* Row() { return row_; }

  // Pixels painted some other way: the runs noted so far are painted now.
  void Unrecorded() {
    if (in_order_) PaintNoted();
    in_order_ = false;
  }

  // Ends the list with its three copies of width.
  void Finish() {
    int n = int(out_ - start_);
    if (in_order_) PaintNoted();
    else n = RowChanges(row_, width_, kWhiteBit, start_);
    std::fill_n(start_ + n, 3, width_);
  }

 private:
  // The noted changes in pairs, white to black and back; a last one alone runs to width.
  void PaintNoted() {
    const int* c = start_;
    for (; c + 1 < out_; c += 2) PaintRun(row_, c[0], c[1], width_, 0);
    if (c < out_) PaintRun(row_, c[0], width_, width_, 0);
  }

  Byte* row_;
  int width_;
  int* start_;
  int* out_;
  int end_ = -1;  // where the last black run ended
  bool in_order_ = true;
};

// The codes of one row. The reader and the recorder are the caller's locals, handed to no
// other function, so that they stay in registers although the row's bytes are written
// through a byte pointer, which could otherwise point at them.
[[gnu::always_inline]] inline void DecodeCodes(BitReader& reader, ChangeRecorder& paint, int width, const int* ref,
                                               bool fill_allowed) {
  ReferenceChanges changes(ref);
  const ModeEntry* const modes = GetTables().mode;
  int a0 = -1;
  Colour colour = kWhite;
  bool first_code = true;
  while (a0 < width && !reader.AtEnd()) {
    const ModeCode m = PeekMode(reader, fill_allowed, modes);
    if (m.mode >= kVerticalL3 && m.mode <= kVerticalR3) {
      // Vertical codes make up most of a page: they come first, off the switch.
      reader.Skip(m.bits);
      const int b1 = changes.Find(a0, colour).b1;
      const int a1 = b1 + m.mode - kVertical0;
      if (colour == kBlack) paint.Black(a0, a1);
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
            paint.Unrecorded();
            BitReader r = reader;
            DecodeRuns1D(r, paint.Row(), width);
            reader = r;
            return;
          }
          break;
        }
        if (colour == kBlack) paint.Black(start, width);
        reader.SetPosition(code_start);
        return;
      case kModePass: {
        const int b2 = changes.Find(a0, colour).b2;
        if (colour == kBlack) paint.Black(start, b2);
        a0 = b2;
        break;
      }
      case kModeHorizontal: {
        BitReader r = reader;
        const int run1 = ReadFullRun(r, colour);
        const int run2 = ReadFullRun(r, Other(colour));
        reader = r;
        const int a1 = std::min(start + std::max(run1, 0), width);
        const int a2 = std::min(a1 + std::max(run2, 0), width);
        if (colour == kBlack) paint.Black(start, a1);
        else paint.Black(a1, a2);
        a0 = a2;
        break;
      }
      case kModeExtension1D:
      case kModeExtension2D: {
        paint.Unrecorded();
        BitReader r = reader;
        a0 = DecodeUncompressed(r, paint.Row(), width, start, colour);
        reader = r;
        break;
      }
      default: {  // vertical
        const int b1 = changes.Find(a0, colour).b1;
        const int a1 = b1 + m.mode - kVertical0;
        if (colour == kBlack) paint.Black(start, a1);
        a0 = std::max(a1, -1);
        colour = Other(colour);
      }
    }
    first_code = false;
  }
}

// One row into a row already filled white; its changing elements go to changes (room for
// width of them and three more).
void DecodeRow2D(BitReader& reader, Byte* row, int width, const int* ref, int* changes, bool fill_allowed) {
  BitReader local = reader;
  ChangeRecorder paint(row, width, changes);
  DecodeCodes(local, paint, width, ref, fill_allowed);
  paint.Finish();
  reader = local;
}

}  // namespace

}  // namespace ccitt

namespace {

// The reference list for a row given as bits, and room for the decoded row's list; kept
// from row to row of the thread, so rows cost no allocation.
std::vector<int>& ScratchChanges(int which) {
  thread_local std::vector<int> lists[2];
  return lists[which];
}

}  // namespace

Integer DecodeFaxRow2D(Byte* Row, const Byte* Data, Integer DataLen, Integer Width, Byte* RefRow,
                       Integer BitPos, Integer FillOrder, Boolean FillAllowed) {
  ccitt::BitReader reader(Data, DataLen, BitPos, FillOrder == 2);
  if (Width <= 0) return Integer(reader.Position());
  const size_t bytes = size_t(ccitt::RowBytes(Width));
  std::vector<int>& ref = ScratchChanges(0);
  std::vector<int>& cur = ScratchChanges(1);
  if (ref.size() < size_t(Width) + 4) ref.resize(size_t(Width) + 4);
  if (cur.size() < size_t(Width) + 4) cur.resize(size_t(Width) + 4);
  const int n = ccitt::RowChanges(RefRow, Width, ccitt::kWhiteBit, ref.data());
  std::fill_n(ref.begin() + n, 3, Width);
  std::memset(Row, 0xFF, bytes);
  ccitt::DecodeRow2D(reader, Row, Width, ref.data(), cur.data(), FillAllowed);
  std::memcpy(RefRow, Row, bytes);
  return Integer(reader.Position());
}

void TFaxRow2DDecoder::Start(Integer Width) {
  width_ = std::max<Integer>(Width, 0);
  if (ref_.size() < size_t(width_) + 4) ref_.resize(size_t(width_) + 4);
  if (cur_.size() < size_t(width_) + 4) cur_.resize(size_t(width_) + 4);
  // An all-white row: no changes, then width.
  std::fill_n(ref_.begin(), 3, width_);
}

Integer TFaxRow2DDecoder::DecodeRow(Byte* Row, const Byte* Data, Integer DataLen, Integer BitPos, Integer FillOrder,
                                    Boolean FillAllowed) {
  ccitt::BitReader reader(Data, DataLen, BitPos, FillOrder == 2);
  if (width_ <= 0) return Integer(reader.Position());
  std::memset(Row, 0xFF, size_t(ccitt::RowBytes(width_)));
  ccitt::DecodeRow2D(reader, Row, width_, ref_.data(), cur_.data(), FillAllowed);
  ref_.swap(cur_);
  return Integer(reader.Position());
}
