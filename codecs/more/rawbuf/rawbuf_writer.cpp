/*
 * Writes a bitmap's pixels as headerless samples, binary or text. EncodeBmpRaw turns away empty
 * images and unusable layouts, then a TRawWriter made for that call goes through rows or planes,
 * sending binary rows through Put and their padding through Zeros, and text as one block a row.
 * The first short write sets failed_, which ends the loops; Write flushes the buffered stream last
 * and turns either failure into an abort.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/common/empty_image.h"
#include "codecs/common/row_progress.h"
#include "codecs/more/rawbuf/rawbuf.h"
#include "codecs/more/rawbuf/rawbuf_layout.h"
#include "codecs/more/rawbuf/rawbuf_text.h"

namespace {

// Padding is written as zeros from this block, so that no alignment sizes an allocation.
constexpr size_t kZeroBlock = 4096;

class TRawWriter {
 public:
  TRawWriter(TStream& stream, const TPxBitmap& bitmap, const TIOParamsVals& params, TProgressRec& progress,
             const TRawLayout& layout)
      : out_(stream, 8192), bitmap_(bitmap), progress_(progress), l_(layout),
        text_(params.BMPRAW_DataFormat() != dfBinary), hex_(params.BMPRAW_DataFormat() == dfTextHex) {}

  void Write() {
    if (l_.planar) Planes();
    else Rows();
    // A destination that takes fewer bytes than it is given fails the save.
    if (!out_.Flush() || failed_) progress_.Abort();
  }

 private:
  void Rows() {
    TRowProgress rows(progress_, l_.height);
    // The caller's bitmap is not touched: red and blue change places in a copy of the row.
    std::vector<Byte> row(static_cast<size_t>(l_.pixel_bytes_in_row));
    for (int y = 0; y < l_.height && !failed_; ++y) {
      const Byte* line = bitmap_.GetScanLine(y);
      if (l_.swap_rb) {
        std::memcpy(row.data(), line, row.size());
        RawSwapRedBlue(row.data(), l_.width, l_.sample);
        line = row.data();
      }
      if (text_) {
        TextSamples(line, Int64(l_.width) * l_.channels, 1);
      } else {
        // With 10 pixel bytes and a stored row of 12, 10 come from the bitmap and 2 are zeros; the
        // minimum keeps the copy within the stored row.
        const Int64 n = std::min(l_.pixel_bytes_in_row, l_.row_bytes);
        Put(line, n);
        Zeros(l_.row_bytes - n);
      }
      rows.Done(y);
    }
  }

  void Planes() {
    const int size = l_.SampleBytes();
    const int stride = l_.channels * size;
    std::vector<Byte> plane_row(size_t(l_.width) * size_t(size));
    const Int64 n = std::min<Int64>(Int64(plane_row.size()), l_.row_bytes);
    for (int p = 0; p < l_.channels && !failed_; ++p) {
      // Colour planes follow the data's channel order; CMYK keeps its stored order.
      const int c = l_.swap_rb ? 2 - p : p;
      progress_.Report(p * 100 / l_.channels);
      for (int y = 0; y < l_.height && !failed_; ++y) {
        const Byte* line = bitmap_.GetScanLine(y) + c * size;
        if (text_) {
          TextSamples(line, l_.width, l_.channels);
          continue;
        }
        // Gathers one channel's samples side by side: for three 8-bit channels, channel 1 takes
        // bytes 1, 4, 7 and so on of the bitmap row.
        for (int x = 0; x < l_.width; ++x)
          std::memcpy(&plane_row[size_t(x) * size], line + x * stride, size_t(size));
        Put(plane_row.data(), n);
        Zeros(l_.row_bytes - n);
      }
    }
    progress_.Report(100);
  }

  // Builds the lines of a whole row in text_buffer_ and hands them over in one Put. Text gets no
  // row padding.
  void TextSamples(const Byte* in, Int64 count, int stride) {
    text_buffer_.clear();
    for (Int64 i = 0; i < count; ++i) {
      switch (l_.sample) {
        case TRawSample::kBit:
          // Pixel 10 lies in byte 1, shifted right by 5, so the line holds 0 or 1.
          AppendRawTextInteger(text_buffer_, (in[i >> 3] >> (7 - (i & 7))) & 1, hex_);
          break;
        case TRawSample::kByte: AppendRawTextInteger(text_buffer_, in[i * stride], hex_); break;
        case TRawSample::kWord: {
          Word w;
          std::memcpy(&w, in + i * stride * 2, 2);
          AppendRawTextInteger(text_buffer_, w, hex_);
          break;
        }
        case TRawSample::kFloat: {
          Single f;
          std::memcpy(&f, in + i * stride * 4, 4);
          AppendRawTextFloat(text_buffer_, f);
          break;
        }
        case TRawSample::kNone: break;
      }
    }
    Put(text_buffer_.data(), Int64(text_buffer_.size()));
  }

  // A length of 0 writes nothing and is no failure, so callers need not test for missing padding.
  // Once set, failed_ is not cleared again.
  void Put(const void* data, Int64 n) {
    if (n > 0 && out_.Write(data, n) != n) failed_ = true;
  }
  void Zeros(Int64 n) {
    static const Byte kZeros[kZeroBlock] = {};
    while (n > 0 && !failed_) {
      // A padding of 10000 bytes goes out as 4096, 4096 and 1808.
      const Int64 part = std::min<Int64>(n, Int64(kZeroBlock));
      Put(kZeros, part);
      n -= part;
    }
  }

  TPxBufferedWriteStream out_;
  const TPxBitmap& bitmap_;
  TProgressRec& progress_;
  // Held by reference: the layout must outlive the writer, as the local one in EncodeBmpRaw does.
  const TRawLayout& l_;
  const bool text_;
  const bool hex_;
  std::string text_buffer_;
  bool failed_ = false;
};

}  // namespace

void EncodeBmpRaw(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress) {
  // Tested first, because an empty image would also fail the Valid test below, which returns
  // without telling Progress.
  if (RefuseEmptyImage(Bitmap, Progress, "Raw pixels")) return;
  const TRawLayout layout = RawLayoutOf(Bitmap, IOParams);
  if (!layout.Valid()) return;
  TRawWriter(Stream, Bitmap, IOParams, Progress, layout).Write();
}
