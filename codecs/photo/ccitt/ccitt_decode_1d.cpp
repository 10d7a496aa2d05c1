/*
 * Decodes one-dimensional fax rows as alternating white and black runs, white first. The row is
 * filled white beforehand, so only black runs are painted. ReadFullRun also serves the horizontal
 * mode of the two-dimensional decoder.
 */
#include <algorithm>
#include <cstring>

#include "codecs/photo/ccitt/ccitt.h"
#include "codecs/photo/ccitt/ccitt_row_bits.h"
#include "codecs/photo/ccitt/ccitt_run_decoder.h"

namespace ccitt {

namespace {
// Runs are summed saturating, so that a long string of make-up codes cannot overflow.
constexpr int kRunCeiling = 1 << 30;
}

// Adds make-up codes up to and including a terminating code: 128 and then 5 give 133. At an end of
// line or the end of the data it answers -1, dropping the sum and leaving the end of line unread.
int ReadFullRun(BitReader& reader, Colour colour) {
  int total = 0;
  for (;;) {
    const RunCode c = PeekRunCode(reader, colour);
    if (c.end_of_data || c.kind == RunKind::kEndOfLine) return -1;
    if (c.kind == RunKind::kInvalid) {
      reader.Skip(1);
      continue;
    }
    reader.Skip(c.bits);
    total = std::min(total + c.run, kRunCeiling);
    if (c.kind == RunKind::kTerminating) return total;
  }
}

void DecodeRuns1D(BitReader& reader, Byte* row, int width) {
  Colour colour = kWhite;
  int done = 0;
  bool started = false, after_makeup = false;
  // A make-up code that already fills the row is still followed by its terminating code, which
  // must be consumed or the next row would begin with it.
  while (done < width || after_makeup) {
    const RunCode c = PeekRunCode(reader, colour);
    if (c.end_of_data) return;
    switch (c.kind) {
      case RunKind::kInvalid:
        reader.Skip(1);
        break;
      case RunKind::kNothing:
        reader.Skip(c.bits);
        break;
      case RunKind::kEndOfLine:
        // Before the first run an end of line merely opens this row, so it is skipped.
        if (!started) {
          reader.Skip(c.bits);
          break;
        }
        // The end of line stays unread: it opens the next row.
        if (colour == kBlack) PaintRun(row, done, width, width, 0);
        return;
      default:
        reader.Skip(c.bits);
        if (colour == kBlack) PaintRun(row, done, done + c.run, width, 0);
        done = std::min(done + c.run, kRunCeiling);
        started = true;
        after_makeup = c.kind == RunKind::kMakeup;
        if (!after_makeup) colour = colour == kWhite ? kBlack : kWhite;
    }
  }
}

}  // namespace ccitt

Integer DecodeFaxRow1D(Byte* Row, const Byte* Data, Integer DataLen, Integer Width,
                       Integer BitPos, Integer FillOrder) {
  ccitt::BitReader reader(Data, DataLen, BitPos, FillOrder == 2);
  // Without a width the row is left untouched and no code is read.
  if (Width <= 0) return Integer(reader.Position());
  std::memset(Row, 0xFF, size_t(ccitt::RowBytes(Width)));
  ccitt::DecodeRuns1D(reader, Row, Width);
  return Integer(reader.Position());
}

Integer DecodeMHRow(Byte* Row, const Byte* Data, Integer DataLen, Integer Width, Integer FillOrder) {
  // The bit position is rounded up: 17 bits used answer 3 bytes.
  return (DecodeFaxRow1D(Row, Data, DataLen, Width, 0, FillOrder) + 7) / 8;
}
