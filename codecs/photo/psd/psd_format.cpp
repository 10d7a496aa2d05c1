/*
 * Header bytes, mode and depth, and container formats are translated into each other here.
 * ParsePsdHeader yields the mode and depth that PsdReadFormat takes, and PsdWriteMode yields those
 * that BuildPsdHeader stores. The two mappings are not exact inverses: 16-bit indexed data is read
 * as px16g, which is written as grayscale.
 */
#include "codecs/photo/psd/psd_format.h"

#include <cstring>

#include "codecs/common/signature_probe.h"

// The fields are filled in even when the answer is False.
bool ParsePsdHeader(const Byte* raw, TPsdHeader& h) {
  h.version = PeekBE16(raw + 4);
  h.channels = PeekBE16(raw + 12);
  h.height = PeekBE32(raw + 14);
  h.width = PeekBE32(raw + 18);
  h.depth = PeekBE16(raw + 22);
  h.mode = PeekBE16(raw + 24);
  return std::memcmp(raw, "8BPS", 4) == 0 && h.version == 1 && h.channels >= 1 && h.channels <= 24 &&
         h.depth >= 1 && h.depth <= 16 && h.mode < 10;
}

void BuildPsdHeader(const TPsdHeader& h, Byte* raw) {
  // Clears bytes 6 to 11 as well, which no field below covers.
  std::memset(raw, 0, kPsdHeaderSize);
  std::memcpy(raw, "8BPS", 4);
  PokeBE16(raw + 4, h.version);
  PokeBE16(raw + 12, h.channels);
  PokeBE32(raw + 14, h.height);
  PokeBE32(raw + 18, h.width);
  PokeBE16(raw + 22, h.depth);
  PokeBE16(raw + 24, h.mode);
}

TPxPixelFormat PsdReadFormat(Word mode, Word depth, std::string& why) {
  if (depth != 1 && depth != 8 && depth != 16) {
    why = "PSD: " + std::to_string(depth) + " bits per channel cannot be read (1, 8 and 16 can)";
    return pxnull;
  }
  // Both sides must agree: mode 0 with depth 8 fails, and so does mode 3 with depth 1.
  if ((mode == psdBitmap) != (depth == 1)) {
    why = mode == psdBitmap ? "PSD: a Bitmap-mode file must have 1 bit per pixel"
                            : "PSD: 1 bit per channel is only read in Bitmap mode";
    return pxnull;
  }
  const bool deep = depth == 16;
  switch (mode) {
    case psdBitmap: return px1g;
    case psdIndexed: return deep ? px16g : px8p;
    case psdRGB: return deep ? px48RGB : px24RGB;
    // CMYK and Lab get the same container at 8 and 16 bits.
    case psdCMYK: return pxCMYK;
    case psdLab: return pxCIELab;
    default: return deep ? px16g : px8g;  // gray, multichannel, duotone and the two unnamed modes
  }
}

bool PsdWriteMode(TPxPixelFormat pf, Word& mode, Word& depth) {
  // The default for every format; the 1-bit and 16-bit cases override it.
  depth = 8;
  switch (pf) {
    case px1g: mode = psdBitmap, depth = 1; return true;
    case px8g: mode = psdGrayscale; return true;
    case px16g: mode = psdGrayscale, depth = 16; return true;
    case px8p: mode = psdIndexed; return true;
    case px24RGB:
    case px32RGB: mode = psdRGB; return true;
    case px48RGB: mode = psdRGB, depth = 16; return true;
    case pxCMYK: mode = psdCMYK; return true;
    case pxCIELab: mode = psdLab; return true;
    default: return false;
  }
}

int PsdColorChannels(TPxPixelFormat pf) {
  switch (pf) {
    case px24RGB:
    case px32RGB:
    case px48RGB:
    case pxCIELab: return 3;
    case pxCMYK: return 4;
    default: return 1;
  }
}
