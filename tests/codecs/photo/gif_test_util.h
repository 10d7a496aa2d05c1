// Shared by the GIF tests: the built-in coders installed, a frame decoded from a file or
// from bytes, and tiny GIFs assembled byte by byte around data from the built-in encoder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "codecs/photo/gif/gif.h"
#include "codecs/photo/lzw/lzw.h"
#include "codecs/photo/lzw/lzw_install.h"
#include "imagebase/params/params.h"
#include "tests/support/magick_frame.h"
#include "platform/pximage/global_settings.h"
#include "tests/support/test_support.h"

namespace giftest {

// Gives the GIF tests one call that decodes a frame and one class that writes GIF streams.
// DecodeBytes runs DecodeGif and gathers its outputs in a Decoded; Builder appends blocks to a
// byte vector and gets its image data from GifLzwEncode through LzwData. The LZW coders sit in
// global settings and must be installed before any coding. DecodeBytes and LzwData do that
// themselves, but a test that calls EncodeGif directly has to call InstallCoders first.
inline void InstallCoders() { InstallDefaultLzwCoders(PxGlobalSettings()); }

// Owns everything one decode produced. The unique_ptr members make it movable but not copyable,
// and mask stays null for a frame without transparent pixels to show.
struct Decoded {
  TPxBitmap bitmap;
  std::unique_ptr<TPxMask> mask;
  Integer frames = 0;
  bool aborted = false;
  std::string reason;
  std::unique_ptr<TIOParamsVals> params;

  // The frame with its mask as alpha, as ImageMagick shows a frame.
  bwtest::RgbaFrame Frame() const {
    bwtest::RgbaFrame f = bwtest::BitmapFrame(bitmap);
    // Mask values go over unchanged as alpha, 0 for transparent and 255 for opaque. Without a mask
    // the alpha stays as BitmapFrame set it.
    if (mask)
      for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) f.alpha[size_t(y) * f.width + x] = mask->GetPixel(x, y);
    return f;
  }
};

inline Decoded DecodeBytes(const std::vector<uint8_t>& bytes, Integer index, bool native = false,
                           bool preview = false) {
  InstallCoders();
  Decoded d;
  d.params = std::make_unique<TIOParamsVals>();
  d.params->SetGIF_ImageIndex(index);
  d.params->IsNativePixelFormat = native;
  TAbortFlag abort{false};
  TFailureReason reason;
  TProgressRec progress;
  // progress only points at the local flag and reason, so both are copied into the result before
  // they go out of scope.
  progress.Aborting = &abort;
  progress.Reason = &reason;
  TPxMemStream stream(bytes.data(), Int64(bytes.size()));
  DecodeGif(stream, d.bitmap, d.frames, *d.params, progress, preview, d.mask, false);
  d.aborted = abort;
  d.reason = reason.Text();
  return d;
}

inline Decoded DecodeFile(const std::string& path, Integer index, bool native = false) {
  return DecodeBytes(bwtest::ReadFileBytes(path), index, native);
}

// LZW data (code size byte, sub-blocks, terminator) for the indexes.
inline std::vector<uint8_t> LzwData(int width, int height, const std::vector<uint8_t>& indexes, int bits,
                                    bool interlaced = false) {
  InstallCoders();
  TMemoryStream out;
  // The encoder takes the height before the width. Swapped arguments would still compile, as both
  // are ints.
  GifLzwEncode(out, height, width, interlaced, indexes.data(), bits);
  return std::vector<uint8_t>(out.Memory(), out.Memory() + out.Size());
}

// A GIF assembled block by block.
class Builder {
 public:
  // table: red, green, blue per entry; its size must be a power of two (or empty).
  Builder(int width, int height, const std::vector<uint8_t>& table = {}, uint8_t background = 0) {
    Append("GIF89a");
    Word(width);
    Word(height);
    const int entries = int(table.size() / 3);
    // The header stores the table size as n for 2 << n entries. Four entries give n = 1 and the
    // packed byte 0x91. Three would be announced as four, and a reader would take the next bytes
    // for the missing colour.
    int n = 0;
    while ((2 << n) < entries) ++n;
    bytes_.push_back(uint8_t(entries ? 0x80 | n << 4 | n : 0));
    bytes_.push_back(background);
    bytes_.push_back(0);
    bytes_.insert(bytes_.end(), table.begin(), table.end());
  }
  Builder& GraphicControl(uint8_t packed, int delay, uint8_t transparent) {
    bytes_.insert(bytes_.end(), {0x21, 0xF9, 4, packed, uint8_t(delay), uint8_t(delay >> 8), transparent, 0});
    return *this;
  }
  // Each text becomes one sub-block.
  Builder& Comment(const std::vector<std::string>& blocks) {
    bytes_.insert(bytes_.end(), {0x21, 0xFE});
    for (const std::string& b : blocks) {
      // The length is a single byte, so a text may have at most 255 bytes. An empty one writes a
      // zero, which ends the extension.
      bytes_.push_back(uint8_t(b.size()));
      Append(b);
    }
    bytes_.push_back(0);
    return *this;
  }
  Builder& Image(int left, int top, int width, int height, const std::vector<uint8_t>& indexes, int bits,
                 const std::vector<uint8_t>& local = {}, bool interlaced = false) {
    bytes_.push_back(0x2C);
    Word(left);
    Word(top);
    Word(width);
    Word(height);
    int n = 0;
    while ((2 << n) < int(local.size() / 3)) ++n;
    // A local table of four entries in an interlaced image gives 0x80 | 1 | 0x40 = 0xC1; without
    // either the byte is 0 and the global table applies.
    bytes_.push_back(uint8_t((local.empty() ? 0 : 0x80 | n) | (interlaced ? 0x40 : 0)));
    bytes_.insert(bytes_.end(), local.begin(), local.end());
    const std::vector<uint8_t> data = LzwData(width, height, indexes, bits, interlaced);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  Builder& Raw(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  std::vector<uint8_t> Finish() {
    bytes_.push_back(0x3B);
    return bytes_;
  }

 private:
  void Append(const std::string& s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
  // GIF stores 16-bit numbers low byte first: 300 becomes 0x2C, 0x01.
  void Word(int v) { bytes_.insert(bytes_.end(), {uint8_t(v), uint8_t(v >> 8)}); }
  std::vector<uint8_t> bytes_;
};

inline int CountFramesWithMagick(const std::string& path) {
  const bwtest::CommandResult r = bwtest::Run("/usr/bin/identify " + bwtest::Quote(path) + " | wc -l");
  return std::atoi(r.out.c_str());
}

}  // namespace giftest
