// The in-memory image container: every reader decodes into it and every writer encodes
// from it. Rows are padded to a multiple of 4 bytes and row 0 is the top row.
#pragma once

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/core/types.h"
#include "platform/pximage/pixel_format.h"

class TPxMask;

// Where the pixels live. Only memory is used here; the value is kept for callers that ask.
enum TPxLocation : uint8_t { pxMemory, pxFile, pxTBitmap };
// How a caller intends to use the pixels; a hint only.
enum TPxDataAccess : uint8_t { pxdRead, pxdWrite };

// Canvas alignment for Resize.
enum TPxHAlign : uint8_t { pxhLeft, pxhCenter, pxhRight };
enum TPxVAlign : uint8_t { pxvTop, pxvCenter, pxvBottom };

class TPxBitmap {
 public:
  TPxBitmap();
  TPxBitmap(int width, int height, TPxPixelFormat pf);
  TPxBitmap(const TPxBitmap& other);
  TPxBitmap& operator=(const TPxBitmap& other);
  TPxBitmap(TPxBitmap&& other) noexcept;
  TPxBitmap& operator=(TPxBitmap&& other) noexcept;
  ~TPxBitmap();

  // Answers False (and leaves the container empty) when the size overflows or memory is
  // short. Keeps the pixels when size and format are unchanged.
  bool Allocate(int width, int height, TPxPixelFormat pf);
  void FreeImage();
  bool IsEmpty() const;

  // nullptr for a row outside the image.
  Byte* GetScanLine(int row);
  const Byte* GetScanLine(int row) const;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Change the size keeping the contents that still fit (tile decoders grow the image).
  void SetWidth(int w);
  void SetHeight(int h);
  TPxPixelFormat PixelFormat() const { return format_; }
  // Converts the pixels to the new format (see PxConvertBitmap); when memory is short the
  // image stays as it was.
  void SetPixelFormat(TPxPixelFormat pf);
  int BitCount() const;
  int ChannelCount() const;
  int RowLen() const { return rowlen_; }

  // The palette of px8p (and px1g when asked): 256 entries, PaletteUsed of them in use.
  TRGB GetPalette(int index) const;
  void SetPalette(int index, TRGB color);
  const std::vector<TRGB>& Palette() const { return palette_; }
  int PaletteUsed() const { return palette_used_; }
  void SetPaletteUsed(int n);

  void Assign(const TPxBitmap& source);

  // Fill every pixel with a colour, turned into the format's own form (gray, index 0 ...).
  void Fill(TColor color);
  // Fill the rectangle x1..x2, y1..y2 (inclusive, clipped).
  void FillRect(int x1, int y1, int x2, int y2, TColor color);
  // Change the canvas without scaling: new pixels take the colour (and the alpha value).
  void Resize(int new_width, int new_height, TColor background = clWhite, int alpha = 255,
              TPxHAlign halign = pxhLeft, TPxVAlign valign = pxvTop);
  // Copy a rectangle into dest at (dx, dy), clipped to both images, the alpha channel
  // with it. Answers False (copying nothing) when the pixel formats differ.
  bool CopyRectTo(TPxBitmap& dest, int sx, int sy, int dx, int dy, int w, int h) const;

  TPxLocation Location() const { return pxMemory; }
  void SetLocation(TPxLocation) {}
  TSet<TPxDataAccess> Access() const { return access_; }
  void SetAccess(TSet<TPxDataAccess> a) { access_ = a; }

  // The alpha channel: an 8-bit gray container of the same size, created fully opaque on
  // first access. Full tells that every value is 255.
  TPxBitmap& AlphaChannel();
  bool HasAlphaChannel() const { return alpha_ != nullptr; }
  // The alpha channel when there is one, without creating it.
  const TPxBitmap* AlphaChannelIfAny() const { return alpha_.get(); }
  // Drop the alpha channel; with merge, blend the pixels over the background first.
  void RemoveAlphaChannel(bool merge = false, TColor background = clWhite);
  bool Full() const { return full_; }
  void SetFull(bool f) { full_ = f; }
  // The samples of a px16g that show as black and as white (a window over a wide range);
  // BlackWhiteSet tells that they are (black below white). A new image has none.
  double BlackValue() const { return black_; }
  double WhiteValue() const { return white_; }
  void SetBlackValue(double v) { black_ = v; }
  void SetWhiteValue(double v) { white_ = v; }
  bool BlackWhiteSet() const { return white_ > black_; }
  // Re-evaluates Full from the alpha values.
  void SyncFull();
  void CopyFromTPxMask(const TPxMask& mask);

  // Raw pixel access for whole-image loops.
  Byte* Bits() { return pixels_.get(); }
  const Byte* Bits() const { return pixels_.get(); }
  size_t BitsSize() const { return size_; }

 private:
  // Zeroed storage (pixel_memory.h): pages of a large image are only committed when written.
  struct FreeBytes {
    FreeBytes() noexcept : size(0) {}
    explicit FreeBytes(size_t bytes) noexcept : size(bytes) {}
    void operator()(Byte* p) const;
    size_t size;
  };
  using Pixels = std::unique_ptr<Byte[], FreeBytes>;
  void TakeImage(TPxBitmap& other);
  void CopyImage(const TPxBitmap& other);
  // Reallocates to a new size keeping the top-left pixels; new area zero (alpha: 255).
  bool ChangeSize(int w, int h);

  int width_ = 0;
  int height_ = 0;
  int rowlen_ = 0;
  TPxPixelFormat format_ = pxnull;
  Pixels pixels_;
  size_t size_ = 0;
  std::vector<TRGB> palette_ = std::vector<TRGB>(256);
  int palette_used_ = 0;
  std::unique_ptr<TPxBitmap> alpha_;
  bool full_ = false;
  double black_ = 0, white_ = 0;
  TSet<TPxDataAccess> access_{pxdRead, pxdWrite};
};
