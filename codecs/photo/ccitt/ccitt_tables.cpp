#include "codecs/photo/ccitt/ccitt_tables.h"

#include <memory>

#include "codecs/photo/ccitt/ccitt.h"
#include "codecs/photo/ccitt/ccitt_codes.h"

namespace ccitt {

namespace {

CodeBits Parse(const char* bits) {
  CodeBits c{0, 0};
  for (; *bits; ++bits, ++c.bits) c.code = uint16_t(c.code << 1 | (*bits == '1'));
  return c;
}

// Every index whose leading bits are the code gets the entry.
template <class Entry>
void Spread(Entry* table, int lookup_bits, CodeBits c, Entry entry) {
  const int free_bits = lookup_bits - c.bits;
  const int first = c.code << free_bits;
  for (int i = 0; i < (1 << free_bits); ++i) table[first + i] = entry;
}

void AddRunCode(Tables& t, Colour colour, const CodeWord& w) {
  const CodeBits c = Parse(w.bits);
  const RunKind kind = w.value < 64 ? RunKind::kTerminating : RunKind::kMakeup;
  Spread(t.run[colour], kRunLookupBits, c, RunEntry{uint16_t(w.value), c.bits, kind});
  if (w.value < 64) t.terminating[colour][w.value] = c;
  else t.makeup[colour][w.value / 64] = c;
}

}  // namespace

std::unique_ptr<Tables> BuildTables() {
  auto t = std::make_unique<Tables>();
  for (Colour colour : {kWhite, kBlack}) {
    RunEntry* run = t->run[colour];
    for (int i = 0; i < (1 << kRunLookupBits); ++i) run[i] = RunEntry{0, 0, RunKind::kInvalid};
    for (const CodeWord& w : colour == kWhite ? kWhiteRunCodes : kBlackRunCodes) AddRunCode(*t, colour, w);
    for (const CodeWord& w : kExtendedMakeupCodes) AddRunCode(*t, colour, w);
    // Eight to twelve zeros and a one: three codes that mean nothing, then end of line
    // without and with one fill zero. Longer runs of zeros are counted by the reader.
    for (int zeros = 8; zeros <= 12; ++zeros) {
      const RunKind kind = zeros < 11 ? RunKind::kNothing : RunKind::kEndOfLine;
      Spread(run, kRunLookupBits, CodeBits{1, uint8_t(zeros + 1)}, RunEntry{0, uint8_t(zeros + 1), kind});
    }
    run[0] = RunEntry{0, 0, RunKind::kLongZeros};
  }
  for (auto& m : t->mode) m = ModeEntry{0, 0};
  for (const CodeWord& w : kModeCodes) {
    const CodeBits c = Parse(w.bits);
    Spread(t->mode, kModeLookupBits, c, ModeEntry{uint8_t(w.value), c.bits});
    t->mode_code[w.value] = c;
  }
  t->mode[0] = ModeEntry{kModeFill, kModeLookupBits};
  return t;
}

}  // namespace ccitt

void InitCcittTables() { ccitt::GetTables(); }

// The tables live in static storage until the program ends, so that a decoder still
// running on another thread can never meet freed tables.
void FreeCcittTables() {}
