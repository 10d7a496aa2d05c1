// The parts of a Targa file: the 18-byte header, the run-length packets, and the TGA 2.0
// footer with its extension area.
#pragma once

#include <string>

#include "platform/core/types.h"
#include "platform/pximage/pixel_format.h"

class TIOParamsVals;

inline constexpr int kTgaHeaderSize = 18;
inline constexpr int kTgaFooterSize = 26;
inline constexpr int kTgaExtensionSize = 495;
inline constexpr char kTgaSignature[] = "TRUEVISION-XFILE.";  // followed by a zero byte
inline constexpr Byte kTgaRightToLeft = 0x10;
inline constexpr Byte kTgaTopDown = 0x20;

struct TTgaHeader {
  Byte id_length = 0;
  Byte color_map_type = 0;
  Byte image_type = 0;
  Word map_first = 0, map_length = 0;
  Byte map_entry_bits = 0;
  Word x_origin = 0, y_origin = 0;
  Word width = 0, height = 0;
  Byte depth = 0;
  Byte descriptor = 0;

  bool RunLength() const { return image_type >= 9; }
};

void ParseTgaHeader(const Byte (&raw)[kTgaHeaderSize], TTgaHeader& header);
void BuildTgaHeader(const TTgaHeader& header, Byte (&raw)[kTgaHeaderSize]);

// A 15- or 16-bit value (a word: red in bits 10 to 14, green 5 to 9, blue 0 to 4) with each
// channel multiplied by 8.
inline TRGB TgaColorOf16(Word w) {
  return TRGB{Byte((w & 0x1F) << 3), Byte(((w >> 5) & 0x1F) << 3), Byte(((w >> 10) & 0x1F) << 3)};
}

// The extension area's fields in the parameters (defaults first, then what the area
// holds), and the area built from them.
void TgaExtensionDefaults(TIOParamsVals& params);
void ReadTgaExtension(const Byte (&area)[kTgaExtensionSize], TIOParamsVals& params);
void BuildTgaExtension(const TIOParamsVals& params, Byte (&area)[kTgaExtensionSize]);
// The footer pointing at an extension area at offset (0: none).
void BuildTgaFooter(Cardinal extension_offset, Byte (&footer)[kTgaFooterSize]);
// The extension-area offset of a TGA 2.0 footer; False when the signature is not there.
bool ParseTgaFooter(const Byte (&footer)[kTgaFooterSize], Cardinal& extension_offset);
