// A parameters object as a binary record: the thumbnail cache and callers that keep an
// image's parameters apart from its pixels store them this way. The record starts with its
// version; each version adds fields at fixed places, so a record of any earlier version
// stays readable, and its reader leaves the fields that version did not have alone.
//
// The record embeds a small TIFF page of tags that carries the EXIF and GPS fields, the XMP
// packet and the annotations: that page is written and read by the TIFF codec, which is why
// this lives here, above the codecs, and not beside the parameters object in the bottom
// library.
#pragma once

#include <string>

#include "imagebase/params/params.h"
#include "platform/core/exception.h"
#include "platform/core/stream.h"

// The version every record is written with.
constexpr Integer kParamsRecordVersion = 49;

// A record that cannot be read: its version is newer than this program's, a length or
// count claims more than the record holds, a value is out of range, or its TIFF page is
// damaged. The message says which.
class EParamsRecordError : public EReadError { using EReadError::EReadError; };

// Writes the record at the stream's position. The object is not changed: profiles and
// annotations it does not have are written as empty. A stream that takes fewer bytes
// raises EWriteError.
void SaveToStream(const TIOParamsVals& Params, TStream& Stream);
// Writes only the fields Version had, as a program of that version did (0 to 49).
void SaveToStream(const TIOParamsVals& Params, TStream& Stream, Integer Version);

// Reads a record from the stream's position into Params. The whole record is checked
// before Params is touched: a record that cannot be read raises EParamsRecordError and
// leaves Params as it was.
void LoadFromStream(TIOParamsVals& Params, TStream& Stream);

// The same on a file. Saving replaces the file whole or not at all (EFCreateError with the
// system's reason); loading raises EFOpenError for a file that cannot be opened.
void SaveToFile(const TIOParamsVals& Params, const std::string& FileName);
void LoadFromFile(TIOParamsVals& Params, const std::string& FileName);
