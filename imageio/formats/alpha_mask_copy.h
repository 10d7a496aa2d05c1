// The alpha channel of a container as the separate mask that the PNG and Targa writers take.
#pragma once

#include <algorithm>
#include <memory>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"

// nullptr when the container has no alpha channel.
inline std::unique_ptr<TPxMask> AlphaMaskCopy(const TPxBitmap& bitmap) {
  const TPxBitmap* alpha = bitmap.AlphaChannelIfAny();
  if (!alpha) return nullptr;
  auto mask = std::make_unique<TPxMask>(alpha->Width(), alpha->Height());
  for (int y = 0; y < alpha->Height(); ++y) std::copy_n(alpha->GetScanLine(y), alpha->Width(), mask->GetScanLine(y));
  return mask;
}
