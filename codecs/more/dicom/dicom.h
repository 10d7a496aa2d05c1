// DICOM medical images (read only). The content test IsDicomStream lives in dicom_detect.h.
#pragma once

#include <string>

#include "codecs/more/dicom/dicom_detect.h"
#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"

// Parses the file into IOParams.DICOM_Tags() and, unless Preview, decodes the frame
// ImageIndex into Bitmap (nullptr: parameters only). Failure sets the abort flag.
void DecodeDicom(TStream& Stream, TIOParamsVals& IOParams, TPxBitmap* Bitmap, TProgressRec& Progress,
                 Boolean Preview);

// The number of frames of the stream's file, 0 when it cannot be read; the position is
// restored.
Integer CountDicomFrames(TStream& Stream);

// The number of frames of the file; a file that cannot be opened raises.
Integer CountDicomFileFrames(const std::string& FileName);
