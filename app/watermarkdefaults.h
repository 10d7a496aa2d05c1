// The look of a newly added watermark, and the comparisons that tell whether adjustments or
// a watermark changed.
#pragma once

#include "app/imptypes.h"

// Fills a value-initialised record; LinesBlending keeps the caller's value.
void DefaultWatermarkOptions(TWatermarkType wtype, TWatermarkOptions& options);

inline bool SameRenderOptions(const TRenderOptions& a, const TRenderOptions& b) { return a == b; }
inline bool SameWatermarkOptions(const TWatermarkOptions& saved, const TWatermarkOptions& current) {
  return saved == current;
}
