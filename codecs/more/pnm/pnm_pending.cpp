/*
 * Both functions only set the abort flag; stream, bitmap and parameters stay untouched.
 */
#include "codecs/more/pnm/pnm.h"

void DecodePxm(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress, Boolean) { Progress.Abort(); }
void EncodePxm(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress) { Progress.Abort(); }
