// Stands in until the JPEG 2000 codec is written: every call fails cleanly and touches nothing.
#include "codecs/more/jpeg2000/jpeg2000.h"

void DecodeJpeg2000(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress, Boolean) { Progress.Abort(); }
void EncodeJpeg2000(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress, Integer) { Progress.Abort(); }
