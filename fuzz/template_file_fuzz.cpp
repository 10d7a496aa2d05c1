// Reads any byte sequence as a watermark template file: the ini text, then every watermark's
// thirty keys. A value that does not convert is a clean failure; what reads must be in range.
// Built with: batch/watermark_file.cpp batch/watermark_limits.cpp app/fontstyles.cpp
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "batch/watermark_file.h"
#include "batch/watermark_limits.h"
#include "platform/core/exception.h"
#include "platform/core/ini_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TIniDocument doc;
  doc.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    const TWatermarksArray watermarks = ReadWatermarks(doc);
    if (watermarks.size() > size_t(kMaxTemplateWatermarks)) std::abort();
    for (const TWatermarkOptions& o : watermarks)
      if (o.WatermarkType > wt || o.PositionZone > wpCenter || o.TextBlending >= kRenderOperationCount ||
          o.SBlending >= kRenderOperationCount || o.LBlending >= kRenderOperationCount ||
          o.LinesBlending >= kRenderOperationCount)
        std::abort();
    // The numbers too: the drawing is sized by them.
    for (TWatermarkOptions o : watermarks) {
      const TWatermarkOptions read = o;
      ClampToWatermarkLimits(o);
      if (!(o == read)) std::abort();
    }
  } catch (const EConvertError&) {
  }
  return 0;
}
