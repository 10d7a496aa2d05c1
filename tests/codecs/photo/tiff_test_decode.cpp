/*
 * Decodes TIFF bytes held in memory and flattens bitmaps, masks and raw tool output into vectors
 * of uint16_t that a test can compare directly. DecodeBytes runs the reader once and returns its
 * bitmap, mask, page count, abort flag and reason together. The other functions take such a bitmap
 * or mask, or a tool's byte string, and walk it row by row from the top left, so vectors of the
 * same kind line up element by element.
 */
#include "tests/codecs/photo/tiff_test_decode.h"

#include "codecs/photo/lzw/lzw_install.h"
#include "codecs/photo/tiff/tiff.h"
#include "platform/pximage/global_settings.h"

namespace tifftest {

namespace {

// The TIFF reader finds its LZW decoder in the global slot the image layer fills at start.
void InstallCoders() {
  // A function-local static runs the install on the first call alone. It must happen before
  // DecodeBytes reads the decoder slot.
  static const bool installed = (InstallDefaultLzwCoders(PxGlobalSettings()), true);
  (void)installed;
}

}  // namespace

std::unique_ptr<Decoded> DecodeBytes(const std::vector<uint8_t>& file, bool native,
                                     const std::function<void(TIOParamsVals&)>& setup, bool ignore_alpha) {
  InstallCoders();
  auto d = std::make_unique<Decoded>();
  d->params.SetTIFF_LZWDecompFunc(PxGlobalSettings().DefTIFF_LZWDECOMPFUNC);
  d->params.IsNativePixelFormat = native;
  // Runs after the defaults above, so a test can override either of them.
  if (setup) setup(d->params);
  TPxMemStream stream(file.data(), Int64(file.size()));
  TAbortFlag abort{false};
  TFailureReason reason;
  TProgressRec progress;
  progress.Aborting = &abort;
  progress.Reason = &reason;
  DecodeTiff(&d->bitmap, stream, d->pages, &d->params, progress, d->mask, {.IgnoreAlpha = ignore_alpha});
  // progress only points at the local flag and reason, so their values are copied out before they
  // go away.
  d->aborted = abort;
  d->reason = reason.Text();
  return d;
}

std::vector<uint16_t> Rgb8(const TPxBitmap& b) {
  std::vector<uint16_t> out;
  out.reserve(size_t(b.Width()) * size_t(b.Height()) * 3);
  for (int y = 0; y < b.Height(); ++y) {
    const Byte* row = b.GetScanLine(y);
    for (int x = 0; x < b.Width(); ++x) {
      Byte r = 0, g = 0, bl = 0;
      switch (b.PixelFormat()) {
        // Bits are packed from the top: pixel 10 is bit 5 of byte 1.
        case px1g: r = g = bl = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0; break;
        case px8g: r = g = bl = row[x]; break;
        // The high byte comes second; 0x1234 gives 0x12.
        case px16g: r = g = bl = row[2 * x + 1]; break;
        case px8p: {
          const TRGB c = b.GetPalette(row[x]);
          r = c.r, g = c.g, bl = c.b;
          break;
        }
        case px24RGB: bl = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2]; break;
        case px48RGB: r = row[6 * x + 1], g = row[6 * x + 3], bl = row[6 * x + 5]; break;
        // Other formats, pxCMYK among them, come out black, which keeps three values per pixel.
        default: break;
      }
      out.insert(out.end(), {r, g, bl});
    }
  }
  return out;
}

std::vector<uint16_t> Samples16(const TPxBitmap& b) {
  std::vector<uint16_t> out;
  // A format without 16-bit samples gets 0 here, so the result is empty.
  const int per_pixel = b.PixelFormat() == px48RGB ? 3 : b.PixelFormat() == px16g ? 1 : 0;
  for (int y = 0; y < b.Height(); ++y) {
    const Byte* row = b.GetScanLine(y);
    for (int i = 0; i < b.Width() * per_pixel; ++i) out.push_back(uint16_t(row[2 * i] | (row[2 * i + 1] << 8)));
  }
  return out;
}

std::vector<uint16_t> Inks(const TPxBitmap& b) {
  std::vector<uint16_t> out;
  if (b.PixelFormat() != pxCMYK) return out;
  for (int y = 0; y < b.Height(); ++y) {
    const Byte* row = b.GetScanLine(y);
    // The bitmap stores inks inverted: a stored 255 is no ink.
    for (int i = 0; i < b.Width() * 4; ++i) out.push_back(uint16_t(255 - row[i]));
  }
  return out;
}

std::vector<uint16_t> MaskValues(const TPxMask& m) {
  std::vector<uint16_t> out;
  for (int y = 0; y < m.Height(); ++y) {
    const Byte* row = m.GetScanLine(y);
    out.insert(out.end(), row, row + m.Width());
  }
  return out;
}

std::vector<uint16_t> Samples8(const std::string& bytes) {
  // Going through uint8_t keeps 0xFF at 255 where char is signed.
  return std::vector<uint16_t>(reinterpret_cast<const uint8_t*>(bytes.data()),
                               reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
}

std::vector<uint16_t> Samples16BigEndian(const std::string& bytes) {
  std::vector<uint16_t> out;
  // An odd last byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.push_back(uint16_t((uint8_t(bytes[i]) << 8) | uint8_t(bytes[i + 1])));
  return out;
}

}  // namespace tifftest
