#include "codecs/photo/tiff/tiff_row_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/photo/ccitt/ccitt.h"
#include "codecs/photo/ccitt/fill_order.h"
#include "platform/core/exception.h"

namespace {

enum : Word {
  kNone = 1,
  kModifiedHuffman = 2,
  kGroup3 = 3,
  kGroup4 = 4,
  kLzw = 5,
  kDeflate = 8,
  kPackBits = 32773,
  kDeflateOld = 32946,
};

bool IsFax(Word compression) { return compression >= kModifiedHuffman && compression <= kGroup4; }

// Grey levels of n-bit samples spread over 0 to 255. 4 and 2 bits multiply exactly; 7 bits
// keep the plain doubling stored pages were always shown with.
std::array<Byte, 128> GreyScale(Integer bits) {
  std::array<Byte, 128> t{};
  const Integer top = (1 << bits) - 1;
  for (Integer s = 0; s <= top; ++s)
    t[size_t(s)] = bits == 7 ? Byte(s * 2) : Byte((s * 255 + top / 2) / top);
  return t;
}

}  // namespace

size_t TiffCodedRowBytes(const TTIFFVars& Vars, Int64 Samples) {
  const Int64 bits = Samples * Vars.BitsPerSample;
  return size_t((bits + 7) / 8);
}

Integer TiffDecodedSampleBytes(Integer BitsPerSample) { return BitsPerSample > 8 ? 2 : 1; }

bool TiffRowCompressionKnown(Word Compression) {
  switch (Compression) {
    case kNone: case kModifiedHuffman: case kGroup3: case kGroup4: case kLzw: case kDeflate:
    case kPackBits: case kDeflateOld:
      return true;
    default:
      return false;
  }
}

struct TTiffRowDecoder::Inflater {
  z_stream zs{};
  bool open = false;
  bool ended = false;
  ~Inflater() {
    if (open) inflateEnd(&zs);
  }
};

TTiffRowDecoder::TTiffRowDecoder(const TTIFFVars& Vars, std::vector<Byte> Data, Int64 Samples, Integer Width,
                                 size_t RowBytes)
    : v_(Vars), data_(std::move(Data)), samples_(Samples), width_(Width), row_bytes_(RowBytes) {
  // Bytes stored least significant bit first are turned around once, here; the fax and
  // LZW decoders read such data in their own bit order instead.
  if (v_.FillOrder == 2 && !IsFax(v_.Compression) && v_.Compression != kLzw)
    for (Byte& b : data_) b = fill_order::kReversed[b];
  row_.assign(std::max<size_t>(2 * row_bytes_, size_t(samples_)) + 4, 0);
  if (IsFax(v_.Compression)) reference_.assign(row_bytes_, 0xFF);
}

TTiffRowDecoder::~TTiffRowDecoder() {
  // The slot's contract: a call without input frees the decoder's state.
  if (lzw_ && v_.LZWDecompFunc) v_.LZWDecompFunc(nullptr, 0, 0, lzw_, v_.FillOrder);
}

bool TTiffRowDecoder::InputUsedUp() const {
  if (IsFax(v_.Compression) && v_.Compression != kModifiedHuffman) return Int64(bit_pos_) >= Int64(data_.size()) * 8;
  if (v_.Compression == kLzw || v_.Compression == kDeflate || v_.Compression == kDeflateOld) return false;
  return pos_ >= data_.size();
}

Byte* TTiffRowDecoder::Next() {
  Byte* row = Decompress();
  if (row) Expand(row);
  return row;
}

Byte* TTiffRowDecoder::Decompress() {
  const Integer fill = v_.FillOrder;
  const Integer len = Integer(std::min<size_t>(data_.size(), size_t(INT32_MAX)));
  switch (v_.Compression) {
    case kNone: {
      const bool in_place = v_.BitsPerSample >= 8 || v_.BitsPerSample == 1;
      if (in_place && pos_ + row_bytes_ <= data_.size()) {
        Byte* row = data_.data() + pos_;
        pos_ += row_bytes_;
        return row;
      }
      // A row the strip holds only in part: what is there, then zeros.
      const size_t there = pos_ < data_.size() ? std::min(row_bytes_, data_.size() - pos_) : 0;
      if (there) std::memcpy(row_.data(), data_.data() + pos_, there);
      std::memset(row_.data() + there, 0, row_bytes_ - there);
      pos_ += row_bytes_;
      return row_.data();
    }
    case kModifiedHuffman: {
      const size_t at = std::min(pos_, data_.size());
      pos_ += size_t(DecodeMHRow(row_.data(), data_.data() + at, Integer(data_.size() - at), width_, fill));
      return row_.data();
    }
    case kGroup3:
      if (v_.T4Options & 1)
        bit_pos_ = DecodeFaxRow2D(row_.data(), data_.data(), len, width_, reference_.data(), bit_pos_, fill, true);
      else
        bit_pos_ = DecodeFaxRow1D(row_.data(), data_.data(), len, width_, bit_pos_, fill);
      return row_.data();
    case kGroup4:
      bit_pos_ = DecodeFaxRow2D(row_.data(), data_.data(), len, width_, reference_.data(), bit_pos_, fill,
                                (v_.T4Options & 4) != 0);
      return row_.data();
    case kLzw: {
      if (!v_.LZWDecompFunc || data_.empty()) return nullptr;
      Byte* line = v_.LZWDecompFunc(data_.data(), len, Integer(row_bytes_), lzw_, fill);
      if (!line) return nullptr;
      if (v_.BitsPerSample >= 8 || v_.BitsPerSample == 1) return line;
      std::memcpy(row_.data(), line, row_bytes_);
      return row_.data();
    }
    case kDeflate:
    case kDeflateOld:
      return InflateRow();
    case kPackBits:
      return PackBitsRow();
    default:
      return row_.data();
  }
}

// The strip is one zlib stream; each call inflates exactly one row. Rows the stream does
// not hold come out as zeros.
Byte* TTiffRowDecoder::InflateRow() {
  if (!inflater_) {
    inflater_ = std::make_unique<Inflater>();
    inflater_->zs.next_in = data_.data();
    inflater_->zs.avail_in = uInt(std::min<size_t>(data_.size(), UINT32_MAX));
    if (inflateInit(&inflater_->zs) != Z_OK) throw EOutOfMemory("Out of memory");
    inflater_->open = true;
  }
  z_stream& zs = inflater_->zs;
  zs.next_out = row_.data();
  zs.avail_out = uInt(row_bytes_);
  while (zs.avail_out > 0 && !inflater_->ended) {
    const int rc = inflate(&zs, Z_SYNC_FLUSH);
    if (rc == Z_STREAM_END) {
      inflater_->ended = true;
    } else if (rc == Z_BUF_ERROR) {
      inflater_->ended = true;  // the data ran out
    } else if (rc != Z_OK) {
      throw Exception(std::string("Deflate data error: ") + (zs.msg ? zs.msg : "invalid data"));
    }
  }
  if (zs.avail_out > 0) std::memset(zs.next_out, 0, zs.avail_out);
  return row_.data();
}

// Runs never carry over from one row to the next: bytes past the row's end are dropped.
Byte* TTiffRowDecoder::PackBitsRow() {
  size_t done = 0;
  const size_t size = data_.size();
  while (done < row_bytes_ && pos_ < size) {
    const int n = int(int8_t(data_[pos_++]));
    if (n >= 0) {
      const size_t count = std::min<size_t>(size_t(n) + 1, size - pos_);
      const size_t kept = std::min(count, row_bytes_ - done);
      std::memcpy(row_.data() + done, data_.data() + pos_, kept);
      done += kept;
      pos_ += count;
    } else if (n != -128) {
      if (pos_ >= size) break;
      const size_t kept = std::min<size_t>(size_t(1 - n), row_bytes_ - done);
      std::memset(row_.data() + done, data_[pos_++], kept);
      done += kept;
    }
  }
  std::memset(row_.data() + done, 0, row_bytes_ - done);
  return row_.data();
}

// Sub-byte samples become one byte each, in place, working from the end so nothing is
// overwritten before it is read.
void TTiffRowDecoder::Expand(Byte* row) {
  const Integer bits = v_.BitsPerSample;
  if (bits >= 8 || bits == 1) return;
  const size_t n = size_t(samples_);
  if (bits == 4) {
    for (size_t i = n; i-- > 0;) row[i] = (i & 1) ? Byte(row[i / 2] & 15) : Byte(row[i / 2] >> 4);
  } else {
    const Byte mask = Byte((1 << bits) - 1);
    for (size_t i = n; i-- > 0;) {
      const size_t bit = i * size_t(bits);
      const unsigned pair = (unsigned(row[bit / 8]) << 8) | (bit / 8 + 1 < row_bytes_ ? row[bit / 8 + 1] : 0);
      row[i] = Byte((pair >> (16 - bits - bit % 8)) & mask);
    }
  }
  if (v_.PhotometricInterpretation <= 1) {
    const std::array<Byte, 128> scale = GreyScale(bits);
    for (size_t i = 0; i < n; ++i) row[i] = scale[row[i]];
  }
}
