// Reading the data elements of a DICOM file into the tag container.
#pragma once

#include "codecs/more/dicom/dicom_context.h"
#include "imagebase/metadata/dicom_tags.h"

// Reads the elements from the position up to the end of the stream into Tags, updating the
// record from the image's attributes. Stops at the image's pixel data (answering True, the
// position at the first byte of its value) or at the end of the data (False).
bool ReadDicomDataSet(TDICOMContext& Ctx, TPxDICOMTags& Tags);
