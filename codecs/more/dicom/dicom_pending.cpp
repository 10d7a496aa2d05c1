// Stands in until the DICOM reader is written: every call fails cleanly and touches nothing.
#include "codecs/more/dicom/dicom.h"

void DecodeDicom(TStream&, TIOParamsVals&, TPxBitmap*, TProgressRec& Progress, Boolean) { Progress.Abort(); }
Integer CountDicomFileFrames(const std::string&) { return 0; }
