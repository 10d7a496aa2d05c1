// Stands in until the HD Photo codec is written: every call fails cleanly and touches nothing.
#include "codecs/more/hdphoto/hdphoto.h"

void DecodeHdPhoto(TStream&, TPxBitmap*, TIOParamsVals&, TProgressRec& Progress, Boolean) { Progress.Abort(); }
void EncodeHdPhoto(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress) { Progress.Abort(); }
Integer CountHdPhotoFileFrames(const std::string&) { return 0; }
