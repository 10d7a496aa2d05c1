/*
 * Keeps an image as one block of padded rows, with its palette, black and white values and an
 * optional alpha channel. Copies go through Assign and moves through TakeImage. ChangeSize and
 * SetPixelFormat build the new pixels beside the old ones and swap them in only when they are
 * ready. The alpha channel is itself a TPxBitmap, so the same methods allocate, resize and copy
 * it.
 */
#include "platform/pximage/bitmap.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/pximage/pixel_convert.h"
#include "platform/pximage/pixel_memory.h"

// The deleter carries the byte count because freeing needs it; it travels with the pointer on a
// move.
void TPxBitmap::FreeBytes::operator()(Byte* p) const { FreePixelMemory(p, size); }

TPxBitmap::TPxBitmap() = default;

// A failed allocation is not reported here; IsEmpty tells afterwards.
TPxBitmap::TPxBitmap(int width, int height, TPxPixelFormat pf) { Allocate(width, height, pf); }

TPxBitmap::TPxBitmap(const TPxBitmap& other) { Assign(other); }

TPxBitmap& TPxBitmap::operator=(const TPxBitmap& other) {
  Assign(other);
  return *this;
}

TPxBitmap::TPxBitmap(TPxBitmap&& other) noexcept { TakeImage(other); }

TPxBitmap& TPxBitmap::operator=(TPxBitmap&& other) noexcept {
  // Moving an image onto itself would blacken its palette, as TakeImage refills the source's
  // palette.
  if (this != &other) TakeImage(other);
  return *this;
}

TPxBitmap::~TPxBitmap() = default;

void TPxBitmap::TakeImage(TPxBitmap& other) {
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  rowlen_ = std::exchange(other.rowlen_, 0);
  format_ = std::exchange(other.format_, pxnull);
  pixels_ = std::move(other.pixels_);
  size_ = std::exchange(other.size_, 0);
  palette_ = std::move(other.palette_);
  // A moved-from vector may have no entries, and SetPalette ignores an index beyond the size, so
  // the source gets its 256 entries back.
  other.palette_.assign(256, TRGB{});
  palette_used_ = std::exchange(other.palette_used_, 0);
  alpha_ = std::move(other.alpha_);
  full_ = other.full_;
  black_ = std::exchange(other.black_, 0), white_ = std::exchange(other.white_, 0);
  access_ = other.access_;
}

// Copies format and pixels only. FreeImage drops the alpha channel here, so Assign has to rebuild
// it, and the other fields, afterwards.
void TPxBitmap::CopyImage(const TPxBitmap& other) {
  FreeImage();
  format_ = other.format_;
  if (other.pixels_) {
    Pixels copy(AllocatePixelMemory(other.size_), FreeBytes{other.size_});
    if (!copy) return;  // short of memory: an empty copy
    std::memcpy(copy.get(), other.pixels_.get(), other.size_);
    pixels_ = std::move(copy);
    size_ = other.size_;
    width_ = other.width_;
    height_ = other.height_;
    rowlen_ = other.rowlen_;
  }
}

bool TPxBitmap::Allocate(int width, int height, TPxPixelFormat pf) {
  black_ = white_ = 0;  // whatever comes next is a new image
  // On this path neither the pixels nor the alpha values are cleared; a caller that counts on
  // zeroed rows needs a fresh bitmap.
  if (pixels_ && width == width_ && height == height_ && pf == format_) return true;
  const Int64 rowlen = PixelFormatRowLen(pf, width);
  if (width <= 0 || height <= 0 || rowlen <= 0) {
    FreeImage();
    return false;
  }
  // rowlen and height are both below 2^31, so the product cannot overflow.
  const size_t size = size_t(rowlen) * size_t(height);
  Pixels fresh(AllocatePixelMemory(size), FreeBytes{size});
  if (!fresh) {
    FreeImage();
    return false;
  }
  pixels_ = std::move(fresh);
  size_ = size;
  width_ = width;
  height_ = height;
  rowlen_ = int(rowlen);
  format_ = pf;
  // An existing alpha channel follows the new size and starts opaque. The fill is needed even
  // after its Allocate, which keeps the old values when only the colour format changed.
  if (alpha_) {
    if (!alpha_->Allocate(width, height, px8g)) {
      FreeImage();
      return false;
    }
    std::memset(alpha_->Bits(), 255, alpha_->BitsSize());
    alpha_->full_ = true;
  }
  return true;
}

// The palette, the access hints and full_ survive this.
void TPxBitmap::FreeImage() {
  pixels_.reset();
  size_ = 0;
  width_ = height_ = rowlen_ = 0;
  format_ = pxnull;
  alpha_.reset();
  black_ = white_ = 0;
}

bool TPxBitmap::IsEmpty() const { return !pixels_; }

Byte* TPxBitmap::GetScanLine(int row) {
  if (row < 0 || row >= height_) return nullptr;
  return pixels_.get() + size_t(row) * size_t(rowlen_);
}

const Byte* TPxBitmap::GetScanLine(int row) const {
  if (row < 0 || row >= height_) return nullptr;
  return pixels_.get() + size_t(row) * size_t(rowlen_);
}

bool TPxBitmap::ChangeSize(int w, int h) {
  if (!pixels_) return false;
  if (w == width_ && h == height_) return true;
  const Int64 rowlen = PixelFormatRowLen(format_, w);
  if (w <= 0 || h <= 0 || rowlen <= 0) return false;
  const size_t size = size_t(rowlen) * size_t(h);
  Pixels fresh(AllocatePixelMemory(size), FreeBytes{size});
  if (!fresh) return false;
  const int bits = BitCount();
  const int keep_w = std::min(w, width_), keep_h = std::min(h, height_);
  // Cutting a 1-bit row to 10 pixels keeps (10 + 7) / 8 = 2 bytes, and the mask 0xFF << 6 = 0xC0
  // leaves just the first two pixels of the second. Formats of whole bytes get the mask 0xFF.
  const size_t keep_bytes = (size_t(keep_w) * size_t(bits) + 7) / 8;
  // A partly kept last byte of a 1-bit row must not carry pixels beyond the new width.
  const Byte last_mask = (keep_w * bits) % 8 ? Byte(0xFF << (8 - (keep_w * bits) % 8)) : 0xFF;
  for (int y = 0; y < keep_h; ++y) {
    Byte* dst = fresh.get() + size_t(y) * size_t(rowlen);
    // GetScanLine still reads the old buffer with the old row length here, so the members may
    // change only after this loop.
    std::memcpy(dst, GetScanLine(y), keep_bytes);
    dst[keep_bytes - 1] &= last_mask;
  }
  // The alpha fill below needs the old size after the members have been overwritten.
  const int old_w = width_, old_h = height_;
  pixels_ = std::move(fresh);
  size_ = size;
  width_ = w;
  height_ = h;
  rowlen_ = int(rowlen);
  if (alpha_ && alpha_->ChangeSize(w, h)) {
    // New area of the alpha channel is opaque.
    for (int y = 0; y < h; ++y) {
      Byte* row = alpha_->GetScanLine(y);
      if (y < old_h) {
        if (w > old_w) std::memset(row + old_w, 255, size_t(w - old_w));
      } else {
        std::memset(row, 255, size_t(w));
      }
    }
  }
  return true;
}

void TPxBitmap::SetWidth(int w) { ChangeSize(w, height_); }

void TPxBitmap::SetHeight(int h) { ChangeSize(width_, h); }

void TPxBitmap::SetPixelFormat(TPxPixelFormat pf) {
  if (pf == format_) return;
  if (pf == pxnull) {
    FreeImage();
    return;
  }
  // There is nothing to convert, so only the format is noted.
  if (IsEmpty()) {
    format_ = pf;
    return;
  }
  TPxBitmap converted;
  if (PxConvertBitmap(*this, converted, pf)) {
    // TakeImage brings the access hints of the converted image along, so this image's own are put
    // back after it.
    const TSet<TPxDataAccess> access = access_;
    TakeImage(converted);
    access_ = access;
  }
}

int TPxBitmap::BitCount() const { return PixelFormatBitCount(format_); }

int TPxBitmap::ChannelCount() const { return PixelFormatChannelCount(format_); }

TRGB TPxBitmap::GetPalette(int index) const {
  if (index < 0 || index >= int(palette_.size())) return TRGB{};
  return palette_[size_t(index)];
}

void TPxBitmap::SetPalette(int index, TRGB color) {
  if (index < 0 || index >= int(palette_.size())) return;
  palette_[size_t(index)] = color;
}

void TPxBitmap::SetPaletteUsed(int n) { palette_used_ = std::clamp(n, 0, 256); }

void TPxBitmap::Assign(const TPxBitmap& source) {
  // CopyImage frees the target first, which would destroy the source if both were the same image.
  if (&source == this) return;
  CopyImage(source);
  palette_ = source.palette_;
  palette_used_ = source.palette_used_;
  full_ = source.full_;
  black_ = source.black_, white_ = source.white_;
  access_ = source.access_;
  if (source.alpha_) {
    alpha_ = std::make_unique<TPxBitmap>();
    alpha_->Assign(*source.alpha_);
  }
}

// Fresh storage is zero, which would mean fully transparent, hence the fill with 255. For an image
// without pixels the channel stays empty until Allocate gives both their size.
TPxBitmap& TPxBitmap::AlphaChannel() {
  if (!alpha_) {
    alpha_ = std::make_unique<TPxBitmap>();
    if (pixels_) alpha_->Allocate(width_, height_, px8g);
    if (alpha_->pixels_) std::memset(alpha_->Bits(), 255, alpha_->BitsSize());
    alpha_->full_ = true;
  }
  return *alpha_;
}

// Meant to be called on the alpha channel itself, as other formats are left alone. It stops at the
// first value below 255 and looks at width_ values a row, so the padding does not count.
void TPxBitmap::SyncFull() {
  if (format_ != px8g) return;
  for (int y = 0; y < height_; ++y) {
    const Byte* row = GetScanLine(y);
    if (!std::all_of(row, row + width_, [](Byte v) { return v == 255; })) {
      full_ = false;
      return;
    }
  }
  full_ = true;
}
