/*
 * Fills an already allocated bitmap from headerless samples, binary or text. DecodeBmpRaw derives
 * the layout from the bitmap and the parameters; a TRawReader made for that one call skips the
 * header and then walks whole rows or one plane per channel. Both walks draw on the same buffered
 * stream, so the data is consumed strictly in order.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/common/row_progress.h"
#include "codecs/more/rawbuf/rawbuf.h"
#include "codecs/more/rawbuf/rawbuf_layout.h"
#include "codecs/more/rawbuf/rawbuf_text.h"
#include "platform/core/exception.h"

namespace {

class TRawReader {
 public:
  TRawReader(TStream& stream, TPxBitmap& bitmap, const TIOParamsVals& params, TProgressRec& progress,
             const TRawLayout& layout)
      : in_(stream, 8192), bitmap_(bitmap), progress_(progress), l_(layout),
        text_(params.BMPRAW_DataFormat() != dfBinary),
        reader_(in_, params.BMPRAW_DataFormat() == dfTextHex) {}

  void Read(Integer header_size) {
    if (header_size > 0) in_.Seek(header_size, soCurrent);
    if (l_.planar) Planes();
    else Rows();
    // The exchange waits until all samples are in place, so one pass serves rows and planes, text
    // and binary alike.
    if (l_.swap_rb)
      for (int y = 0; y < l_.height; ++y) RawSwapRedBlue(bitmap_.GetScanLine(y), l_.width, l_.sample);
  }

 private:
  void Rows() {
    TRowProgress rows(progress_, l_.height);
    const Int64 row_len = bitmap_.RowLen();
    for (int y = 0; y < l_.height; ++y) {
      Byte* line = bitmap_.GetScanLine(y);
      if (text_) {
        TextSamples(line, Int64(l_.width) * l_.channels, 1);
      } else {
        // Short data leaves the rest of the row as it was.
        in_.Read(line, std::min(row_len, l_.row_bytes));
        // Stored bytes beyond the bitmap's row are stepped over so that the next row starts at its
        // own offset: 100 stored bytes against a 96-byte row skip 4.
        if (l_.row_bytes > row_len) in_.Seek(l_.row_bytes - row_len, soCurrent);
      }
      rows.Done(y);
    }
  }

  void Planes() {
    const int size = l_.SampleBytes();
    std::vector<Byte> plane_row(static_cast<size_t>(text_ ? 0 : l_.row_bytes));
    for (int c = 0; c < l_.channels; ++c) {
      progress_.Report(c * 100 / l_.channels);
      for (int y = 0; y < l_.height; ++y) {
        Byte* line = bitmap_.GetScanLine(y) + c * size;
        if (text_) {
          TextSamples(line, l_.width, l_.channels);
          continue;
        }
        const Int64 got = std::max<Int64>(in_.Read(plane_row.data(), l_.row_bytes), 0);
        // Only complete samples count: 7 bytes of 16-bit data give 3, and the pixels after them
        // keep what they held.
        const int whole = int(std::min<Int64>(got / size, l_.width));
        const int stride = l_.channels * size;
        for (int x = 0; x < whole; ++x) std::memcpy(line + x * stride, &plane_row[size_t(x) * size], size_t(size));
      }
    }
    progress_.Report(100);
  }

  // count samples, each stride samples after the last, from text.
  void TextSamples(Byte* out, Int64 count, int stride) {
    switch (l_.sample) {
      case TRawSample::kBit:
        for (Int64 x = 0; x < count; ++x) {
          // The leftmost pixel is the high bit: pixel 10 is bit 0x20 of byte 1. The other bits of
          // the byte are kept.
          const Byte bit = Byte(0x80 >> (x & 7));
          if (Byte(reader_.NextInteger()) != 0) out[x >> 3] |= bit;
          else out[x >> 3] &= Byte(~bit);
        }
        break;
      case TRawSample::kByte:
        for (Int64 i = 0; i < count; ++i) out[i * stride] = Byte(reader_.NextInteger());
        break;
      case TRawSample::kWord:
        for (Int64 i = 0; i < count; ++i) {
          const Word w = Word(reader_.NextInteger());
          std::memcpy(out + i * stride * 2, &w, 2);
        }
        break;
      case TRawSample::kFloat:
        for (Int64 i = 0; i < count; ++i) {
          const Single f = reader_.NextFloat();
          std::memcpy(out + i * stride * 4, &f, 4);
        }
        break;
      case TRawSample::kNone: break;
    }
  }

  TPxBufferedReadStream in_;
  TPxBitmap& bitmap_;
  TProgressRec& progress_;
  const TRawLayout& l_;
  const bool text_;
  // Declared after in_, because it is built on a reference to it.
  TRawTextReader reader_;
};

}  // namespace

void DecodeBmpRaw(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress) {
  const TRawLayout layout = RawLayoutOf(Bitmap, IOParams);
  if (!layout.Valid()) return;
  // NextFloat understands decimal notation only, so float samples in hexadecimal text are refused
  // before the stream is read.
  if (layout.sample == TRawSample::kFloat && IOParams.BMPRAW_DataFormat() == dfTextHex)
    throw EInvalidGraphic("Format unsupported");
  TRawReader(Stream, Bitmap, IOParams, Progress, layout).Read(IOParams.BMPRAW_HeaderSize());
}
