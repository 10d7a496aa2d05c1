// The code words of ITU-T T.4 and T.6, as the tables are printed there.
#pragma once

#include <cstdint>

namespace ccitt {

struct CodeWord {
  const char* bits;  // most significant bit first
  int value;         // run length, or mode number
};

// Terminating codes 0..63 then make-up codes 64..1728, one colour each.
extern const CodeWord kWhiteRunCodes[91];
extern const CodeWord kBlackRunCodes[91];
// Make-up codes 1792..2560, shared by both colours.
extern const CodeWord kExtendedMakeupCodes[13];

// Two-dimensional modes, numbered as the decoders use them; a vertical mode v places a1 at
// b1 + v - kVertical0.
enum Mode : uint8_t {
  kModeFill = 0,  // twelve zeros
  kModePass = 1,
  kModeHorizontal = 2,
  kVerticalL3 = 3,
  kVertical0 = 6,
  kVerticalR3 = 9,
  kModeExtension2D = 10,
  kModeExtension1D = 11,
  kModeEndOfLine = 12,
};
extern const CodeWord kModeCodes[12];  // every mode but fill

inline constexpr int kEndOfLineBits = 12;  // 000000000001

}  // namespace ccitt
