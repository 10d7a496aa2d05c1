#include "codecs/photo/tiff/tiff.h"

void DecodeTiff(TPxBitmap*, TStream&, Integer& PageCount, TIOParamsVals*, TProgressRec& Progress,
                Boolean, std::unique_ptr<TPxMask>&, Boolean, Boolean, Boolean, Boolean, const Byte*) {
  PageCount = 0;
  Progress.Abort();
}

Integer CountTiffFrames(TStream&) { return 0; }
