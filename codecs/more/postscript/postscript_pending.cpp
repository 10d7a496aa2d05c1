// Stands in until the PostScript writer is written: it fails cleanly and writes nothing.
#include "codecs/more/postscript/postscript.h"

void EncodePostScript(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress) { Progress.Abort(); }
