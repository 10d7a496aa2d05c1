/*
 * Both entry points only raise the abort flag; streams and bitmaps stay untouched.
 */
#include "codecs/more/rawbuf/rawbuf.h"

void DecodeBmpRaw(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress) { Progress.Abort(); }
void EncodeBmpRaw(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress) { Progress.Abort(); }
