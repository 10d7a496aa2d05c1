// Stands in until the TIFF writer is written: it fails cleanly and touches nothing.
#include "codecs/photo/tiff/tiff.h"

Integer EncodeTiff(TStream&, Boolean, TPxBitmap*, TIOParamsVals&, TProgressRec& Progress) {
  Progress.Abort();
  return 0;
}

Integer DeleteTiffFrame(TStream&, Integer) { return 0; }
