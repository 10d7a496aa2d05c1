// Lookup tables over the code words, built once and only read afterwards: decoders index
// them with the next 13 (run codes) or 12 (mode codes) bits instead of walking a tree.
#pragma once

#include <cstdint>
#include <memory>

namespace ccitt {

enum Colour : uint8_t { kWhite = 0, kBlack = 1 };

enum class RunKind : uint8_t {
  kInvalid,      // no code starts with these bits
  kTerminating,  // a run below 64: the colour changes after it
  kMakeup,       // a multiple of 64: a terminating code follows
  kEndOfLine,
  kNothing,      // 000000001, 0000000001, 00000000001: consumed, no pixels
  kLongZeros,    // 13 zeros or more: an end of line after fill, counted by the reader
};

struct RunEntry {
  uint16_t run;
  uint8_t bits;
  RunKind kind;
};

struct ModeEntry {
  uint8_t mode;  // ccitt::Mode
  uint8_t bits;  // 0: no mode code starts with these bits
};

struct CodeBits {
  uint16_t code;
  uint8_t bits;
};

inline constexpr int kRunLookupBits = 13;
inline constexpr int kModeLookupBits = 12;
inline constexpr int kMaxMakeup = 2560;

struct Tables {
  RunEntry run[2][1 << kRunLookupBits];
  ModeEntry mode[1 << kModeLookupBits];
  CodeBits terminating[2][64];
  CodeBits makeup[2][kMaxMakeup / 64 + 1];  // indexed by run / 64
  CodeBits mode_code[13];                    // indexed by ccitt::Mode
};

// Builds the tables (once, through GetTables).
std::unique_ptr<Tables> BuildTables();

// Inline so that decoders reach the tables without a call for every code.
inline const Tables& GetTables() {
  static const std::unique_ptr<Tables> tables = BuildTables();
  return *tables;
}

}  // namespace ccitt
