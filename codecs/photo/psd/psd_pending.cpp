// Stands in until the PSD codec is written: every call fails cleanly and touches nothing.
#include "codecs/photo/psd/psd.h"

void DecodePhotoshop(TStream&, TPxBitmap*, TIOParamsVals&, TProgressRec& Progress, Boolean, TPxLayerList*) {
  Progress.Abort();
}
void EncodePhotoshop(TStream&, TIOParamsVals&, TProgressRec& Progress, TPxBitmap&, const TPxLayerList&) {
  Progress.Abort();
}
