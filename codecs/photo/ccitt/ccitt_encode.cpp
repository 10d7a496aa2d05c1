/*
 * Codes bilevel rows for fax compression, one row per call, either as alternating run lengths or
 * against the row before. Each row call builds a BitWriter from the caller's pending bits and
 * hands the leftover bits back through Flush, so consecutive rows join without a gap. The
 * two-dimensional encoders also keep the last row in the caller's PrevRow. A null row ends the
 * data: it pads to a byte and clears PrevRow where there is one.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codecs/photo/ccitt/ccitt.h"
#include "codecs/photo/ccitt/ccitt_bit_writer.h"
#include "codecs/photo/ccitt/ccitt_codes.h"
#include "codecs/photo/ccitt/ccitt_row_bits.h"

namespace ccitt {

namespace {

// Rows handed to the encoders hold 1 for black.
constexpr int kWhiteBit = 0;
constexpr uint32_t kEndOfLine = 1;

Colour Other(Colour c) { return c == kWhite ? kBlack : kWhite; }

// The first run is white even when the first pixel is black, because readers take the colours by
// alternation from white: 11100000 gives white 0, black 3, white 5.
void EncodeRuns1D(BitWriter& out, const Byte* row, int width) {
  Colour colour = kWhite;
  for (int pos = 0; pos < width;) {
    const int end = FindBit(row, pos, width, colour == kWhite ? 1 : 0);
    out.PutRun(end - pos, colour);
    pos = end;
    colour = Other(colour);
  }
}

void EncodeRow2D(BitWriter& out, const Byte* row, const Byte* ref, int width) {
  // Starts on an imaginary white pixel left of the row, so that a change at pixel 0 is still
  // found.
  int a0 = -1;
  Colour colour = kWhite;
  while (a0 < width) {
    const int colour_bit = colour == kWhite ? 0 : 1;
    const int a1 = FindBit(row, a0 + 1, width, colour_bit ^ 1);
    const ChangingElements b = FindB1B2(ref, width, a0, colour_bit, kWhiteBit);
    if (b.b2 < a1) {
      out.PutMode(kModePass);
      // The colour stays: b2 lies before a1, so the pixel there still belongs to the current run.
      a0 = b.b2;
    } else if (std::abs(a1 - b.b1) <= 3) {
      // Relies on the vertical modes being numbered consecutively around kVertical0: a1 = 10 with
      // b1 = 12 gives kVertical0 - 2.
      out.PutMode(kVertical0 + a1 - b.b1);
      a0 = a1;
      colour = Other(colour);
    } else {
      const int a2 = FindBit(row, a1, width, colour_bit);
      out.PutMode(kModeHorizontal);
      // Leaves the imaginary pixel out of the count: a0 = -1 and a1 = 5 make a run of 5, not 6.
      out.PutRun(a1 - std::max(a0, 0), colour);
      out.PutRun(a2 - a1, Other(colour));
      a0 = a2;
    }
  }
}

// The reference row as the encoders keep it: (width + 31) / 32 * 4 bytes.
void Remember(std::vector<Byte>& prev, const Byte* row, int width) {
  prev.assign(size_t((width + 31) / 32 * 4), 0);
  std::memcpy(prev.data(), row, size_t(RowBytes(width)));
}

}  // namespace

}  // namespace ccitt

using ccitt::BitWriter;

void EncodeFaxRow1D(const Byte* Row, Integer Width, TStream& Stream, Byte& PendingByte,
                    Integer& PendingBits, Boolean* Aborting, Integer FillOrder) {
  BitWriter out(Stream, PendingByte, PendingBits, Aborting, FillOrder == 2);
  if (Row == nullptr) out.PadToByte();
  else if (Width > 0) ccitt::EncodeRuns1D(out, Row, Width);
  out.Flush(PendingByte, PendingBits);
}

void EncodeMHRow(const Byte* Row, Integer Width, TStream& Stream, Boolean* Aborting,
                 Integer FillOrder) {
  Byte pending_byte = 0;
  Integer pending_bits = 0;
  EncodeFaxRow1D(Row, Width, Stream, pending_byte, pending_bits, Aborting, FillOrder);
  // Pads the row, since the pending bits are local and would be lost on return.
  EncodeFaxRow1D(nullptr, 0, Stream, pending_byte, pending_bits, Aborting, FillOrder);
}

void EncodeG3Fax2DRow(const Byte* Row, Integer Width, TStream& Stream, Byte& PendingByte,
                      Integer& PendingBits, std::vector<Byte>& PrevRow, Boolean* Aborting,
                      Integer FillOrder) {
  BitWriter out(Stream, PendingByte, PendingBits, Aborting, FillOrder == 2);
  if (Row == nullptr) {
    // The last end of line is completed here: callers close the strip after this call.
    out.Put(ccitt::kEndOfLine, ccitt::kEndOfLineBits);
    out.PadToByte();
    PrevRow.clear();
  } else if (Width > 0) {
    // Without a reference row of this width the row is coded in one dimension.
    const bool one_dimensional = PrevRow.size() < size_t(ccitt::RowBytes(Width));
    // The bit after the end of line tells the reader how the row is coded: 1 for one dimension, 0
    // for two.
    out.Put(ccitt::kEndOfLine << 1 | (one_dimensional ? 1 : 0), ccitt::kEndOfLineBits + 1);
    if (one_dimensional)
      ccitt::EncodeRuns1D(out, Row, Width);
    else
      ccitt::EncodeRow2D(out, Row, PrevRow.data(), Width);
    ccitt::Remember(PrevRow, Row, Width);
  }
  out.Flush(PendingByte, PendingBits);
}

void EncodeG4FaxRow(const Byte* Row, Integer Width, TStream& Stream, Byte& PendingByte,
                    Integer& PendingBits, std::vector<Byte>& PrevRow, Boolean* Aborting,
                    Integer FillOrder) {
  BitWriter out(Stream, PendingByte, PendingBits, Aborting, FillOrder == 2);
  if (Row == nullptr) {
    out.Put(ccitt::kEndOfLine, ccitt::kEndOfLineBits);
    out.Put(ccitt::kEndOfLine, ccitt::kEndOfLineBits);
    out.PadToByte();
    PrevRow.clear();
  } else if (Width > 0) {
    // With no row before it, the first row is coded against an all-white one.
    if (PrevRow.size() < size_t(ccitt::RowBytes(Width))) PrevRow.assign(size_t((Width + 31) / 32 * 4), 0);
    ccitt::EncodeRow2D(out, Row, PrevRow.data(), Width);
    ccitt::Remember(PrevRow, Row, Width);
  }
  out.Flush(PendingByte, PendingBits);
}
