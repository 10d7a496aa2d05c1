#include "codecs/photo/tiff/tiff_predictor.h"

#include <cstddef>

bool TiffPredictorApplies(const TTIFFVars& Vars) {
  const bool compressed = Vars.Compression == 5 || Vars.Compression == 8 || Vars.Compression == 32946;
  return Vars.Predictor == 2 && compressed && (Vars.BitsPerSample == 8 || Vars.BitsPerSample == 16);
}

void UndoTiffPredictor(Byte* Row, Integer Width, Integer Channels, Integer BitsPerSample, bool BigEndian) {
  if (Width < 2 || Channels < 1) return;
  const size_t n = size_t(Width) * size_t(Channels);
  const size_t c = size_t(Channels);
  if (BitsPerSample == 8) {
    for (size_t i = c; i < n; ++i) Row[i] = Byte(Row[i] + Row[i - c]);
    return;
  }
  if (BitsPerSample != 16) return;
  // The sums are formed on the values, whichever byte order the file stores them in.
  const int hi = BigEndian ? 0 : 1;
  const int lo = 1 - hi;
  for (size_t i = c; i < n; ++i) {
    Byte* s = Row + 2 * i;
    const Byte* p = s - 2 * c;
    const unsigned v = ((unsigned(s[hi]) << 8) | s[lo]) + ((unsigned(p[hi]) << 8) | p[lo]);
    s[hi] = Byte(v >> 8);
    s[lo] = Byte(v);
  }
}
