// Stands in until the Targa codec is written: every call fails cleanly and touches nothing.
#include "codecs/more/tga/tga.h"

void DecodeTarga(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress, Boolean, std::unique_ptr<TPxMask>&,
                 Boolean) { Progress.Abort(); }
void EncodeTarga(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress, const TPxMask*) { Progress.Abort(); }
