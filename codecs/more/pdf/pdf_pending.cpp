// Stands in until the PDF writer is written: it fails cleanly and writes nothing.
#include "codecs/more/pdf/pdf.h"

void EncodePdf(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress) { Progress.Abort(); }
