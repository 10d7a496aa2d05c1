#include "codecs/photo/tiff/tiff_row_decoder.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/photo/ccitt/ccitt.h"
#include "codecs/photo/ccitt/fill_order.h"
#include "codecs/photo/tiff/tiff_tags.h"
#include "platform/core/exception.h"

namespace {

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
    case cmpNone: case cmpModifiedHuffman: case cmpGroup3: case cmpGroup4: case cmpLzw: case cmpDeflate:
    case cmpPackBits: case cmpDeflateOld:
      return true;
    default:
      return false;
  }
}

// The longest literal or run of PackBits data; decoded rows have this much spare room.
constexpr size_t kPackBitsMost = 128;

// Inflated data come in chunks of whole rows: zlib works best on large outputs, and a
// strip never needs to exist inflated all at once.
constexpr size_t kInflateChunk = size_t(256) << 10;

struct TTiffRowDecoder::Inflater {
  z_stream zs{};
  bool open = false;
  bool ended = false;
  Byte* chunk = nullptr;
  size_t chunk_size = 0;
  size_t filled = 0;  // bytes of the chunk inflated
  size_t next = 0;    // the next row's place in the chunk
  ~Inflater() {
    if (open) inflateEnd(&zs);
  }
};

TTiffRowDecoder::TTiffRowDecoder(const TTIFFVars& Vars, TTiffStripScratch& Scratch, Int64 Samples, Integer Width,
                                 size_t RowBytes, Integer Rows)
    : v_(Vars),
      scratch_(Scratch),
      data_(Scratch.Data.data()),
      size_(Scratch.Data.size()),
      samples_(Samples),
      width_(Width),
      row_bytes_(RowBytes),
      rows_(Rows) {
  // Bytes stored least significant bit first are turned around once, here; the fax and
  // LZW decoders read such data in their own bit order instead.
  if (v_.FillOrder == 2 && !IsTiffFaxCompression(v_.Compression) && v_.Compression != cmpLzw)
    for (size_t i = 0; i < size_; ++i) data_[i] = fill_order::kReversed[data_[i]];
  row_ = Scratch.Row.Reserve(std::max<size_t>(2 * row_bytes_, size_t(samples_)) + kPackBitsMost + 4);
  if (IsTiffFaxCompression(v_.Compression)) Scratch.Fax.Start(width_);
}

TTiffRowDecoder::~TTiffRowDecoder() {
  // The slot's contract: a call without input frees the decoder's state.
  if (lzw_ && v_.LZWDecompFunc) v_.LZWDecompFunc(nullptr, 0, 0, lzw_, v_.FillOrder);
}

bool TTiffRowDecoder::InputUsedUp() const {
  if (IsTiffFaxCompression(v_.Compression) && v_.Compression != cmpModifiedHuffman) return Int64(bit_pos_) >= Int64(size_) * 8;
  if (v_.Compression == cmpLzw || v_.Compression == cmpDeflate || v_.Compression == cmpDeflateOld) return false;
  return pos_ >= size_;
}

Byte* TTiffRowDecoder::Next() {
  Byte* row = Decompress();
  if (row) Expand(row);
  return row;
}

Byte* TTiffRowDecoder::Decompress() {
  const Integer fill = v_.FillOrder;
  const Integer len = Integer(std::min<size_t>(size_, size_t(INT32_MAX)));
  switch (v_.Compression) {
    case cmpNone: {
      const bool in_place = v_.BitsPerSample >= 8 || v_.BitsPerSample == 1;
      if (in_place && pos_ + row_bytes_ <= size_) {
        Byte* row = data_ + pos_;
        pos_ += row_bytes_;
        return row;
      }
      // A row the strip holds only in part: what is there, then zeros.
      const size_t there = pos_ < size_ ? std::min(row_bytes_, size_ - pos_) : 0;
      if (there) std::memcpy(row_, data_ + pos_, there);
      std::memset(row_ + there, 0, row_bytes_ - there);
      pos_ += row_bytes_;
      return row_;
    }
    case cmpModifiedHuffman: {
      const size_t at = std::min(pos_, size_);
      pos_ += size_t(DecodeMHRow(row_, data_ + at, Integer(size_ - at), width_, fill));
      return row_;
    }
    case cmpGroup3:
      if (v_.T4Options & 1)
        bit_pos_ = scratch_.Fax.DecodeRow(row_, data_, len, bit_pos_, fill, true);
      else
        bit_pos_ = DecodeFaxRow1D(row_, data_, len, width_, bit_pos_, fill);
      return row_;
    case cmpGroup4:
      bit_pos_ = scratch_.Fax.DecodeRow(row_, data_, len, bit_pos_, fill, (v_.T4Options & 4) != 0);
      return row_;
    case cmpLzw: {
      if (!v_.LZWDecompFunc || size_ == 0) return nullptr;
      Byte* line = v_.LZWDecompFunc(data_, len, Integer(row_bytes_), lzw_, fill);
      if (!line) return nullptr;
      if (v_.BitsPerSample >= 8 || v_.BitsPerSample == 1) return line;
      std::memcpy(row_, line, row_bytes_);
      return row_;
    }
    case cmpDeflate:
    case cmpDeflateOld: {
      Byte* row = InflateRow();
      // Sub-byte samples spread over more room than the coded row has in the strip.
      if (row == row_ || v_.BitsPerSample >= 8 || v_.BitsPerSample == 1) return row;
      std::memcpy(row_, row, row_bytes_);
      return row_;
    }
    case cmpPackBits:
      return PackBitsRow();
    default:
      return row_;
  }
}

namespace {

// The whole strip in one call of the faster whole-buffer inflater; false when the data are
// damaged or hold more than the strip, which the streaming inflater then sorts out.
bool InflateWhole(const Byte* data, size_t size, Byte* out, size_t out_size, size_t& produced) {
  struct Free {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  std::unique_ptr<libdeflate_decompressor, Free> d(libdeflate_alloc_decompressor());
  if (!d) return false;
  return libdeflate_zlib_decompress(d.get(), data, size, out, out_size, &produced) ==
         LIBDEFLATE_SUCCESS;
}

}  // namespace

// The strip is one zlib stream. Rows the stream does not hold come out as zeros.
Byte* TTiffRowDecoder::InflateRow() {
  if (!inflater_) {
    inflater_ = std::make_unique<Inflater>();
    Inflater& f = *inflater_;
    const size_t strip = size_t(std::max(rows_, 1)) * row_bytes_;
    f.chunk = scratch_.Inflated.Reserve(strip);
    if (InflateWhole(data_, size_, f.chunk, strip, f.filled)) {
      f.chunk_size = strip;
      f.ended = true;
      return InflateRow();
    }
    f.zs.next_in = data_;
    f.zs.avail_in = uInt(std::min<size_t>(size_, UINT32_MAX));
    if (inflateInit(&f.zs) != Z_OK) throw EOutOfMemory("Out of memory");
    f.open = true;
    const size_t rows = std::clamp<size_t>(kInflateChunk / std::max<size_t>(row_bytes_, 1), 1, size_t(std::max(rows_, 1)));
    f.chunk_size = rows * row_bytes_;
  }
  Inflater& f = *inflater_;
  if (f.next >= f.filled && !f.ended) {
    z_stream& zs = f.zs;
    zs.next_out = f.chunk;
    zs.avail_out = uInt(f.chunk_size);
    while (zs.avail_out > 0 && !f.ended) {
      const int rc = inflate(&zs, Z_NO_FLUSH);
      if (rc == Z_STREAM_END || rc == Z_BUF_ERROR) {
        f.ended = true;  // the end of the stream, or of the data
      } else if (rc != Z_OK) {
        throw Exception(std::string("Deflate data error: ") + (zs.msg ? zs.msg : "invalid data"));
      }
    }
    f.filled = f.chunk_size - zs.avail_out;
    f.next = 0;
  }
  if (f.next + row_bytes_ <= f.filled) {
    Byte* row = f.chunk + f.next;
    f.next += row_bytes_;
    return row;
  }
  const size_t there = f.next < f.filled ? f.filled - f.next : 0;
  if (there) std::memcpy(row_, f.chunk + f.next, there);
  std::memset(row_ + there, 0, row_bytes_ - there);
  f.next = f.filled;
  return row_;
}

// Runs never carry over from one row to the next: bytes past the row's end are dropped.
Byte* TTiffRowDecoder::PackBitsRow() {
  size_t done = 0;
  const size_t size = size_;
  // A literal or a run is at most 128 bytes. While the strip holds a whole literal's worth
  // past the count byte, each is copied or filled as one 128-byte block of fixed length
  // into the row's spare room (later bytes overwrite the surplus): a copy of varying length
  // costs several times more for the short literals photos are made of.
  const Byte* const in = data_;
  Byte* const out = row_;
  const size_t row_bytes = row_bytes_;
  size_t pos = pos_;
  while (done < row_bytes && pos + 1 + kPackBitsMost <= size) {
    const int n = int(int8_t(in[pos]));
    if (n >= 0) {
      std::memcpy(out + done, in + pos + 1, kPackBitsMost);
      done += std::min<size_t>(size_t(n) + 1, row_bytes - done);
      pos += size_t(n) + 2;
    } else if (n != -128) {
      std::memset(out + done, in[pos + 1], kPackBitsMost);
      done += std::min<size_t>(size_t(1 - n), row_bytes - done);
      pos += 2;
    } else {
      pos += 1;
    }
  }
  pos_ = pos;
  while (done < row_bytes_ && pos_ < size) {
    const int n = int(int8_t(data_[pos_++]));
    if (n >= 0) {
      const size_t count = std::min<size_t>(size_t(n) + 1, size - pos_);
      const size_t kept = std::min(count, row_bytes_ - done);
      std::memcpy(row_ + done, data_ + pos_, kept);
      done += kept;
      pos_ += count;
    } else if (n != -128) {
      if (pos_ >= size) break;
      const size_t kept = std::min<size_t>(size_t(1 - n), row_bytes_ - done);
      std::memset(row_ + done, data_[pos_++], kept);
      done += kept;
    }
  }
  std::memset(row_ + done, 0, row_bytes_ - done);
  return row_;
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
