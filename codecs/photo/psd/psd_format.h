// The Photoshop file header, its colour modes and the container format each mode and depth
// is read into and written from.
#pragma once

#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/pximage/pixel_format.h"

inline constexpr int kPsdHeaderSize = 26;

enum TPsdMode : Word {
  psdBitmap = 0,
  psdGrayscale = 1,
  psdIndexed = 2,
  psdRGB = 3,
  psdCMYK = 4,
  psdMultichannel = 7,
  psdDuotone = 8,
  psdLab = 9,
};

struct TPsdHeader {
  Word version = 1;
  Word channels = 0;
  Cardinal height = 0;
  Cardinal width = 0;
  Word depth = 0;
  Word mode = 0;
};

// Reads the 26 bytes; True when the signature, version, channel count (1 to 24), depth (1 to
// 16) and mode (below 10) are those a Photoshop file can have.
bool ParsePsdHeader(const Byte* raw, TPsdHeader& h);
void BuildPsdHeader(const TPsdHeader& h, Byte* raw);

// The container format a mode and depth are read into; pxnull for the combinations no
// reader can show truthfully (depths other than 1, 8 and 16, one bit outside Bitmap mode,
// Bitmap mode above one bit), with why saying so.
TPxPixelFormat PsdReadFormat(Word mode, Word depth, std::string& why);

// The mode and depth a container format is written as; False for formats without a mode.
bool PsdWriteMode(TPxPixelFormat pf, Word& mode, Word& depth);

// The channels of a container format that carry colour (alpha comes after them).
int PsdColorChannels(TPxPixelFormat pf);

// Bytes of one stored row of one channel.
inline Int64 PsdRowBytes(Int64 width, Int64 depth) { return (width * depth + 7) / 8; }

// Big-endian numbers written into a buffer.
inline void PokeBE16(Byte* p, Word v) {
  p[0] = Byte(v >> 8);
  p[1] = Byte(v);
}
inline void PokeBE32(Byte* p, Cardinal v) {
  p[0] = Byte(v >> 24);
  p[1] = Byte(v >> 16);
  p[2] = Byte(v >> 8);
  p[3] = Byte(v);
}
inline void AppendBE16(std::vector<Byte>& out, Word v) {
  out.push_back(Byte(v >> 8));
  out.push_back(Byte(v));
}
inline void AppendBE32(std::vector<Byte>& out, Cardinal v) {
  AppendBE16(out, Word(v >> 16));
  AppendBE16(out, Word(v));
}
