// Stands in until the RAW reader is written: every call fails cleanly and touches nothing.
#include "codecs/more/raw/raw.h"

void DecodeCameraRaw(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress, Boolean) { Progress.Abort(); }
