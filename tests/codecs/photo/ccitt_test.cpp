// CCITT row coders: exact code words for known rows, round trips through every coder and
// fill order, damaged data, and short writes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codecs/photo/ccitt/ccitt.h"

namespace {

using Bytes = std::vector<Byte>;

// Rounds up to whole bytes: width 13 gives (13 + 7) / 8 = 2. This is the decoder's row size; the
// encoder's rows may be longer, 4 bytes for the same width.
int RowBytes(int width) { return (width + 7) / 8; }
// Encoder rows are padded to whole 32-bit words.
int EncoderRowBytes(int width) { return (width + 31) / 32 * 4; }

// Rows of black (1) and white (0) runs; short runs stress the vertical modes, long runs
// the make-up codes.
std::vector<Bytes> RandomImage(int width, int height, double change, unsigned seed) {
  std::mt19937 rng(seed);
  std::bernoulli_distribution flip(change);
  std::vector<Bytes> rows;
  // The row above the first is all white, so the first row holds only the pixels flipped in it.
  Bytes prev(size_t(EncoderRowBytes(width)), 0);
  for (int y = 0; y < height; ++y) {
    Bytes row = prev;  // rows resemble the one above, as scans do
    // Stopping at width keeps the padding bits 0 in every row. The fixed seed makes a failing
    // image come out the same on the next run.
    for (int x = 0; x < width; ++x)
      if (flip(rng)) row[size_t(x / 8)] ^= Byte(0x80 >> (x % 8));
    rows.push_back(row);
    prev = row;
  }
  return rows;
}

// The decoder's convention (1 = white) for an encoder row, padding bits cleared.
Bytes AsDecoded(const Bytes& row, int width) {
  // Only the decoder's byte count is taken over, so the encoder's padding bytes are dropped. For
  // width 13 the last byte is masked with 0xFF << 3 = 0xF8, which keeps its five pixels.
  Bytes out(size_t(RowBytes(width)));
  for (size_t i = 0; i < out.size(); ++i) out[i] = Byte(~row[i]);
  if (width % 8) out.back() &= Byte(0xFF << (8 - width % 8));
  return out;
}
// Bits past the width are no pixels, so both sides of a comparison have them cleared first.
Bytes ClearPadding(Bytes row, int width) {
  if (width % 8) row.back() &= Byte(0xFF << (8 - width % 8));
  return row;
}

enum class Coder { MH, G3OneD, G3TwoD, G4 };

// Runs every row through one coder, then makes the closing call that coder needs, and answers the
// whole stream.
Bytes EncodeImage(Coder coder, const std::vector<Bytes>& rows, int width, int fill_order) {
  TMemoryStream out;
  // The fax coders don't end a row on a byte boundary: pending and bits carry the unfinished byte
  // into the next call, and prev carries the reference row of the 2-D coders. All three must live
  // across the loop.
  Byte pending = 0;
  Integer bits = 0;
  std::vector<Byte> prev;
  Boolean abort = false;
  for (const Bytes& row : rows) {
    switch (coder) {
      case Coder::MH: EncodeMHRow(row.data(), width, out, &abort, fill_order); break;
      case Coder::G3OneD: EncodeFaxRow1D(row.data(), width, out, pending, bits, &abort, fill_order); break;
      case Coder::G3TwoD: EncodeG3Fax2DRow(row.data(), width, out, pending, bits, prev, &abort, fill_order); break;
      case Coder::G4: EncodeG4FaxRow(row.data(), width, out, pending, bits, prev, &abort, fill_order); break;
    }
  }
  // A null row ends the stream: it writes out the unfinished byte, for G4 after two end-of-line
  // codes. MH carries nothing between rows and has nothing to finish.
  switch (coder) {
    case Coder::MH: break;
    case Coder::G3OneD: EncodeFaxRow1D(nullptr, 0, out, pending, bits, &abort, fill_order); break;
    case Coder::G3TwoD: EncodeG3Fax2DRow(nullptr, width, out, pending, bits, prev, &abort, fill_order); break;
    case Coder::G4: EncodeG4FaxRow(nullptr, width, out, pending, bits, prev, &abort, fill_order); break;
  }
  EXPECT_FALSE(abort);
  // The closing call must leave the carried state as it was at the start, with no bits waiting and
  // no reference row.
  EXPECT_EQ(bits, 0);
  EXPECT_TRUE(prev.empty());
  return out.Release();
}

// Decodes height rows the way the TIFF reader does for each compression.
std::vector<Bytes> DecodeImage(Coder coder, const Bytes& data, int width, int height, int fill_order) {
  std::vector<Bytes> rows;
  // White in the decoder's convention, the imaginary row above the first one. The 2-D decoder puts
  // each decoded row here for the next, so it is set once, outside the loop.
  Bytes ref(size_t(RowBytes(width)), 0xFF);
  Integer bit_pos = 0;
  size_t byte_pos = 0;
  for (int y = 0; y < height; ++y) {
    // Filled with a pattern, not zeros, so that bytes the decoder fails to write show up in the
    // comparison.
    Bytes row(size_t(RowBytes(width)), 0x5A);
    switch (coder) {
      case Coder::MH:
        // MH answers the bytes it used, which are added up; the fax decoders answer a bit position
        // counted from the start of the data, which replaces the old one.
        byte_pos += size_t(DecodeMHRow(row.data(), data.data() + byte_pos, Integer(data.size() - byte_pos),
                                       width, fill_order));
        break;
      case Coder::G3OneD:
        bit_pos = DecodeFaxRow1D(row.data(), data.data(), Integer(data.size()), width, bit_pos, fill_order);
        break;
      case Coder::G3TwoD:
      case Coder::G4:
        bit_pos = DecodeFaxRow2D(row.data(), data.data(), Integer(data.size()), width, ref.data(), bit_pos,
                                 fill_order, coder == Coder::G3TwoD);
        break;
    }
    rows.push_back(ClearPadding(row, width));
  }
  return rows;
}

TEST(CcittEncode, WhiteRowOf1728IsMakeup1728AndTerminatingZero) {
  const Bytes row(size_t(EncoderRowBytes(1728)), 0);
  TMemoryStream out;
  EncodeMHRow(row.data(), 1728, out, nullptr, 1);
  // 010011011 00110101, padded: no code for the empty black run follows.
  EXPECT_EQ(out.Release(), (Bytes{0x4D, 0x9A, 0x80}));
}

TEST(CcittEncode, RunOf2600Is2560MakeupAndTerminating40) {
  const Bytes row(size_t(EncoderRowBytes(2600)), 0);
  TMemoryStream out;
  EncodeMHRow(row.data(), 2600, out, nullptr, 1);
  // 000000011111 00101001, padded.
  EXPECT_EQ(out.Release(), (Bytes{0x01, 0xF2, 0x90}));
}

TEST(CcittEncode, RowStartingBlackOpensWithEmptyWhiteRun) {
  Bytes row(4, 0);
  row[0] = 0xC0;  // two black pixels, then six white of a width-8 row
  TMemoryStream out;
  EncodeMHRow(row.data(), 8, out, nullptr, 1);
  // white 0: 00110101, black 2: 11, white 6: 1110
  EXPECT_EQ(out.Release(), (Bytes{0x35, 0xF8}));
}

TEST(CcittEncode, G4WhiteRowOfEightIsVerticalZeroThenEndOfFacsimile) {
  const Bytes data = EncodeImage(Coder::G4, {Bytes(4, 0)}, 8, 1);
  // 1, 000000000001, 000000000001, then zeros to the byte.
  EXPECT_EQ(data, (Bytes{0x80, 0x08, 0x00, 0x80}));
}

TEST(CcittEncode, G3FinishCompletesTheLastEndOfLine) {
  const Bytes data = EncodeImage(Coder::G3TwoD, {Bytes(4, 0)}, 8, 1);
  // EOL+1, white 8 (10011), EOL, zero fill: 0000000000011 10011 000000000001 00
  EXPECT_EQ(data, (Bytes{0x00, 0x1C, 0xC0, 0x04}));
}

TEST(CcittEncode, ShortWriteSetsTheAbortFlag) {
  class TinyStream : public TMemoryStream {
   public:
    // Passes on at most one byte, so a larger write answers a count below the one asked for.
    Int64 Write(const void* buffer, Int64 count) override {
      return TMemoryStream::Write(buffer, std::min<Int64>(count, 1));
    }
  } tiny;
  // Alternating pixels make 64 runs of one. With the empty white run in front they take 8 + 32 * 3
  // + 32 * 6 = 296 bits, or 37 bytes, far more than the one byte a write accepts.
  Bytes row(8, 0xAA);
  Boolean abort = false;
  EncodeMHRow(row.data(), 64, tiny, &abort, 1);
  EXPECT_TRUE(abort);
}

struct RoundTripCase {
  Coder coder;
  int width, height;
  // The chance that a pixel differs from the one above it; in the first row, that it is black.
  double change;
  int fill_order;
};

class CcittRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(CcittRoundTrip, DecodesWhatWasEncoded) {
  const RoundTripCase c = GetParam();
  const auto rows = RandomImage(c.width, c.height, c.change, unsigned(c.width + c.height));
  const Bytes data = EncodeImage(c.coder, rows, c.width, c.fill_order);
  const auto decoded = DecodeImage(c.coder, data, c.width, c.height, c.fill_order);
  // Stops at the first wrong row, since in the 2-D coders later rows build on it.
  for (int y = 0; y < c.height; ++y)
    ASSERT_EQ(decoded[size_t(y)], AsDecoded(rows[size_t(y)], c.width)) << "row " << y;
}

// Widths 5000 and 6000 with about two flips a row allow runs beyond 2560, the largest make-up
// code. Widths such as 1, 13, 77 and 333 end inside a byte.
INSTANTIATE_TEST_SUITE_P(
    Coders, CcittRoundTrip,
    ::testing::Values(RoundTripCase{Coder::MH, 1728, 40, 0.05, 1}, RoundTripCase{Coder::MH, 5000, 6, 0.0005, 2},
                      RoundTripCase{Coder::MH, 13, 20, 0.4, 1}, RoundTripCase{Coder::G3OneD, 1728, 40, 0.05, 1},
                      RoundTripCase{Coder::G3OneD, 77, 30, 0.3, 2}, RoundTripCase{Coder::G3TwoD, 1728, 60, 0.02, 1},
                      RoundTripCase{Coder::G3TwoD, 2600, 10, 0.001, 2}, RoundTripCase{Coder::G3TwoD, 1, 9, 0.5, 1},
                      RoundTripCase{Coder::G4, 1728, 60, 0.02, 1}, RoundTripCase{Coder::G4, 333, 50, 0.2, 2},
                      RoundTripCase{Coder::G4, 8, 5, 0.5, 1}, RoundTripCase{Coder::G4, 6000, 4, 0.0003, 1}));

TEST(CcittDecode, G3RowTaggedOneDimensionalDecodesInOneDimension) {
  // EOL + tag 1 then white 3 (1000), black 2 (11), white 3 (1000) for a width-8 row.
  const Bytes data = {0x00, 0x1C, 0x70, 0x00};
  // The expected 0xE7 is 11100111: three white, two black, three white. The reference row must
  // take the same value, or a following 2-D row would be decoded against the wrong one.
  Bytes row(1), ref(1, 0xFF);
  DecodeFaxRow2D(row.data(), data.data(), Integer(data.size()), 8, ref.data(), 0, 1, true);
  EXPECT_EQ(row[0], 0xE7);
  EXPECT_EQ(ref[0], 0xE7);
}

TEST(CcittDecode, TruncatedDataKeepsEarlierRowsAndLeavesTheRestWhite) {
  const int width = 500, height = 40;
  const auto rows = RandomImage(width, height, 0.05, 77);
  for (Coder coder : {Coder::G3OneD, Coder::G3TwoD, Coder::G4}) {
    Bytes data = EncodeImage(coder, rows, width, 1);
    // Half the stream still holds the first row whole but ends before the last. Rows near the cut
    // depend on where it falls, so only the two ends are checked.
    data.resize(data.size() / 2);
    const auto decoded = DecodeImage(coder, data, width, height, 1);
    EXPECT_EQ(decoded[0], AsDecoded(rows[0], width));
    EXPECT_EQ(decoded.back(), ClearPadding(Bytes(size_t(RowBytes(width)), 0xFF), width));
  }
}

TEST(CcittDecode, ReadsNoFurtherThanTheDataLength) {
  // Copies of the data at the very end of a heap block: any read past it is a fault under
  // the sanitizers, and the answered positions stay within the data.
  const int width = 1728;
  const auto rows = RandomImage(width, 3, 0.05, 5);
  for (Coder coder : {Coder::MH, Coder::G3TwoD, Coder::G4}) {
    const Bytes data = EncodeImage(coder, rows, width, 1);
    // No data at all, a single byte, a cut amid the rows, and a stream short of just its last
    // byte.
    for (size_t cut : {size_t(0), size_t(1), data.size() / 3, data.size() - 1}) {
      std::unique_ptr<Byte[]> exact(new Byte[cut + 1]);
      std::copy(data.begin(), data.begin() + long(cut), exact.get());
      Bytes row(size_t(RowBytes(width))), ref(size_t(RowBytes(width)), 0xFF);
      // Each decoder reads each stream, whichever coder made it, so codes foreign to it count as
      // damage too. The 2-D call also reads with the other fill order.
      const Integer p1 = DecodeFaxRow1D(row.data(), exact.get(), Integer(cut), width, 0, 1);
      const Integer p2 = DecodeFaxRow2D(row.data(), exact.get(), Integer(cut), width, ref.data(), 0, 2, true);
      const Integer used = DecodeMHRow(row.data(), exact.get(), Integer(cut), width, 1);
      // The fax decoders answer bits, MH bytes: a cut of 3 allows 24 for the first two and 3 for
      // the last.
      EXPECT_LE(p1, Integer(cut * 8));
      EXPECT_LE(p2, Integer(cut * 8));
      EXPECT_LE(used, Integer(cut));
    }
  }
}

}  // namespace
