// Replacing the EXIF tags of one page of a TIFF by those of an image's parameters.
#pragma once

#include <string>

#include "platform/core/stream.h"

class TIOParamsVals;

// The EXIF-related tags of page PageIndex (make, model, date, orientation, resolution,
// software, artist, chromaticities, copyright, the rating and XP texts, and the EXIF and
// GPS directories) become those of IOParams; the other tags and the pixels stay. Reads
// InStream from its position when given, else the file InFileName; writes to OutStream
// when given (from InStream's starting position when both are the same stream), else
// creates OutFileName. False, writing nothing, when the input is not a TIFF, PageIndex is
// not one of its pages, or its byte order is big-endian (the values cannot join it).
bool InjectTiffExif(TStream* InStream, TStream* OutStream, const std::string& InFileName,
                    const std::string& OutFileName, Integer PageIndex, TIOParamsVals& IOParams);
