// Luma and chroma to blue-green-red through four tables indexed by an 8-bit Cb or Cr, built
// once from the luma weights 0.299, 0.587 and 0.114.
#pragma once

#include <algorithm>

#include "platform/core/types.h"

struct TJ2kYccTables {
  int cr_to_red[256], cb_to_blue[256], cr_to_green[256], cb_to_green[256];

  void ToBgr(int y, int cb, int cr, Byte* bgr) const {
    bgr[0] = Byte(std::clamp(y + cb_to_blue[cb], 0, 255));
    bgr[1] = Byte(std::clamp(y + cb_to_green[cb] + cr_to_green[cr], 0, 255));
    bgr[2] = Byte(std::clamp(y + cr_to_red[cr], 0, 255));
  }
};

const TJ2kYccTables& J2kYccTables();
