// What DICOM's own JPEG decoders share (the lossless predictive one and the 12-bit DCT
// one): the decoded samples, the walk over marker segments, the bit reader over
// entropy-coded bytes, the Huffman tables and their segment.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/types.h"

// A decoded JPEG frame: samples row after row, components interleaved, each of Precision bits.
struct TJpegSamples {
  int Width = 0;
  int Height = 0;
  int Components = 0;
  int Precision = 0;
  std::vector<Word> Samples;
};

enum class TJpegSegmentWalk { Segment, End, Damaged };

// One marker segment: its marker and the contents after the length.
struct TJpegSegment {
  Byte Marker = 0;
  const Byte* Data = nullptr;
  size_t Length = 0;
};

// Finds the marker segment at or after Pos, skipping fill bytes and restart markers: answers
// Segment with it in Seg (Pos then after it), End at the end of the data or of the image,
// Damaged for a length running past the data.
TJpegSegmentWalk NextJpegSegment(const Byte* Data, size_t Size, size_t& Pos, TJpegSegment& Seg);

struct THuffmanTable {
  bool defined = false;
  // Canonical decoding: for each code length, the first and last code and where its values
  // start; codes of up to kLookBits bits are found in one step.
  static constexpr int kLookBits = 9;
  std::array<int32_t, 18> mincode{}, maxcode{}, valptr{};
  std::array<Byte, 256> values{};
  // Per kLookBits-bit prefix: code length (0: longer code) and value.
  std::array<Byte, 1 << kLookBits> lookLength{}, lookValue{};
};

// Reads entropy-coded bits, taking FF 00 as FF and stopping at any other marker: the bits
// after it read as zeros, and Overrun tells that they were used, so damaged data ends
// instead of running on.
class TJpegBitReader {
 public:
  TJpegBitReader(const Byte* data, size_t size, size_t pos) : d_(data), size_(size), pos_(pos) {}
  int Bit() { return Bits(1); }
  // n from 0 to 16.
  int Bits(int n) {
    if (n == 0) return 0;
    const int v = Peek(n);
    Drop(n);
    return v;
  }
  int Peek(int n) {
    if (count_ < n) Fill();
    return int((acc_ >> (count_ - n)) & ((1u << n) - 1));
  }
  void Drop(int n) {
    count_ -= n;
    if (count_ < padding_) overrun_ = true;
  }
  // At a restart marker: drop the bits left of the interval and step over FF Dn.
  bool Restart();
  // Whether bits were asked for past the data's end or its next marker.
  bool Overrun() const { return overrun_; }
  // The position after the last byte taken (the marker that ended the data, if any).
  size_t Position() const { return pos_; }

 private:
  void Fill();
  const Byte* d_;
  size_t size_, pos_;
  uint64_t acc_ = 0;
  int count_ = 0;
  int padding_ = 0;  // how many of the lowest bits held are zeros past the data
  bool marker_ = false;
  bool overrun_ = false;
};

// The value of the next code, -1 for a code the table does not define.
int DecodeHuffman(TJpegBitReader& Bits, const THuffmanTable& Table);

// A difference or coefficient of Category bits as the standard extends it to a signed number.
inline int ReceiveExtend(TJpegBitReader& Bits, int Category) {
  if (Category == 0) return 0;
  const int v = Bits.Bits(Category);
  return v < (1 << (Category - 1)) ? v - (1 << Category) + 1 : v;
}

// Reads the tables of one Huffman-table segment: DC (class 0) tables into Dc, AC (class 1)
// into Ac, by their number 0 to 3; the same array may be given for both. Answers False with
// Why for a damaged segment.
bool ReadHuffmanSegment(const Byte* Seg, size_t Len, THuffmanTable* Dc, THuffmanTable* Ac, std::string& Why);
