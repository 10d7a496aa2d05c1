/*
 * Fills the four chroma tables on the first call and hands out the same tables afterwards.
 */
#include "codecs/more/jpeg2000/jpeg2000_ycc.h"

#include <cmath>

const TJ2kYccTables& J2kYccTables() {
  static const TJ2kYccTables tables = [] {
    TJ2kYccTables t{};
    const float wr = 0.299f, wg = 0.587f, wb = 0.114f;
    const float kr = 2 - 2 * wr, kb = 2 - 2 * wb;
    const float kg1 = wr * kr / wg, kg2 = wb * kb / wg;
    for (int i = 0; i < 256; ++i) {
      // Chroma is centred on 128: a Cr of 228 gives c = 100, which adds 140 to red and takes 71
      // from green.
      const float c = float(i - 128);
      t.cr_to_red[i] = int(std::nearbyint(kr * c));
      t.cb_to_blue[i] = int(std::nearbyint(kb * c));
      t.cr_to_green[i] = -int(std::nearbyint(kg1 * c));
      t.cb_to_green[i] = -int(std::nearbyint(kg2 * c));
    }
    return t;
  }();
  return tables;
}
