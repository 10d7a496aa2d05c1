// Stands in until the PCX codec is written: every call fails cleanly and touches nothing.
#include "codecs/more/pcx/pcx.h"

void DecodePcx(TStream&, TPxBitmap&, TIOParamsVals&, Integer, TProgressRec& Progress, Boolean) { Progress.Abort(); }
void EncodePcx(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress) { Progress.Abort(); }
Integer CountDcxFrames(TStream&) { return 0; }
void DecodeDcx(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress, Boolean) { Progress.Abort(); }
void EncodeDcx(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress) { Progress.Abort(); }
