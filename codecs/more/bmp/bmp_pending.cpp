/*
 * Both functions leave the stream and the bitmap untouched and only abort the progress record.
 */
#include "codecs/more/bmp/bmp.h"

void DecodeBmp(TStream&, TPxBitmap&, Integer, TIOParamsVals&, TProgressRec& Progress, Boolean, Boolean,
               std::unique_ptr<TPxMask>&, Boolean) { Progress.Abort(); }
void EncodeBmp(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress, Boolean) { Progress.Abort(); }
