#include <algorithm>

#include "codecs/more/bmp/bmp_rle.h"
#include "codecs/common/row_progress.h"
#include "platform/pximage/bitmap.h"

namespace {

// Where the next pixel goes: a file row (0 = first row stored) and a column, both kept
// inside the image so that no code can reach beyond it.
class TRleCursor {
 public:
  TRleCursor(TPxBitmap& bitmap, bool top_down, const TRGB* palette)
      : bitmap_(bitmap), width_(bitmap.Width()), height_(bitmap.Height()), top_down_(top_down),
        palette_(palette) {
    SelectRow();
  }

  bool InImage() const { return row_ < height_; }
  Int64 Row() const { return row_; }

  void Put(Byte index) {
    if (x_ >= width_) return;
    if (palette_) reinterpret_cast<TRGB*>(line_)[x_] = palette_[index];
    else line_[x_] = index;
    ++x_;
  }
  // Pixels beyond the row are dropped; the column stops at the row's end.
  void Run(Byte index, int count) {
    const Int64 n = std::min<Int64>(count, width_ - x_);
    if (n <= 0) return;
    if (palette_) std::fill_n(reinterpret_cast<TRGB*>(line_) + x_, n, palette_[index]);
    else std::fill_n(line_ + x_, n, index);
    x_ += n;
  }
  void NextLine() {
    ++row_;
    x_ = 0;
    SelectRow();
  }
  // Delta: right and on in file order, clamped to the image.
  void Move(int dx, int dy) {
    x_ = std::min<Int64>(x_ + dx, width_);
    if (dy > 0) {
      row_ = std::min<Int64>(row_ + dy, height_ - 1);
      SelectRow();
    }
  }

 private:
  void SelectRow() {
    if (row_ >= height_) return;
    line_ = bitmap_.GetScanLine(int(top_down_ ? row_ : height_ - 1 - row_));
  }

  TPxBitmap& bitmap_;
  const Int64 width_;
  const Int64 height_;
  const bool top_down_;
  const TRGB* palette_;
  Byte* line_ = nullptr;
  Int64 row_ = 0;
  Int64 x_ = 0;
};

// Four-bit data carries two pixels per byte, high nibble first; eight-bit one.
template <bool kNibbles>
void Unpack(const Byte* data, size_t length, bool top_down, const TRGB* palette, TPxBitmap& bitmap,
            TRowProgress* progress) {
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return;
  TRleCursor cursor(bitmap, top_down, palette);
  size_t p = 0;
  while (p + 1 < length && cursor.InImage()) {
    const Byte count = data[p];
    const Byte value = data[p + 1];
    p += 2;
    if (count > 0) {
      if constexpr (kNibbles) {
        const Byte pair[2] = {Byte(value >> 4), Byte(value & 15)};
        if (pair[0] == pair[1]) cursor.Run(pair[0], count);
        else
          for (int i = 0; i < count; ++i) cursor.Put(pair[i & 1]);
      } else {
        cursor.Run(value, count);
      }
      continue;
    }
    switch (value) {
      case 0:  // end of line
        cursor.NextLine();
        if (!cursor.InImage()) return;
        if (progress) {
          progress->Done(cursor.Row());
          if (progress->Aborted()) return;
        }
        break;
      case 1:  // end of bitmap
        return;
      case 2:  // delta
        if (p + 1 >= length) return;
        cursor.Move(data[p], data[p + 1]);
        p += 2;
        break;
      default: {  // literal pixels, padded to a whole word
        const size_t bytes = kNibbles ? (size_t(value) + 1) / 2 : value;
        const size_t avail = std::min(bytes, length - p);
        if constexpr (kNibbles) {
          for (size_t i = 0; i < size_t(value) && i / 2 < avail; ++i) {
            const Byte b = data[p + i / 2];
            cursor.Put((i & 1) ? Byte(b & 15) : Byte(b >> 4));
          }
        } else {
          for (size_t i = 0; i < avail; ++i) cursor.Put(data[p + i]);
        }
        p += bytes + (bytes & 1);
        break;
      }
    }
  }
}

}  // namespace

void UnpackBmpRle8(const Byte* Data, size_t Length, bool TopDown, const TRGB* Palette,
                   TPxBitmap& Bitmap, TRowProgress* Progress) {
  Unpack<false>(Data, Length, TopDown, Palette, Bitmap, Progress);
}

void UnpackBmpRle4(const Byte* Data, size_t Length, bool TopDown, const TRGB* Palette,
                   TPxBitmap& Bitmap, TRowProgress* Progress) {
  Unpack<true>(Data, Length, TopDown, Palette, Bitmap, Progress);
}
