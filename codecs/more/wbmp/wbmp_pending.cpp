/*
 * Both entry points only set the abort flag, leaving stream, bitmap and parameters untouched.
 */
#include "codecs/more/wbmp/wbmp.h"

void DecodeWbmp(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress, Boolean) { Progress.Abort(); }
void EncodeWbmp(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress) { Progress.Abort(); }
