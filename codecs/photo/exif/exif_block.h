// The EXIF block: EXIF data travelling between files and an image's parameters as a small
// TIFF structure, and the conversions the parameters object shares with it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/types.h"

class TIOParamsVals;

// The zero-terminated text at data (at most length bytes) is exactly "Exif".
bool IsExifBlock(const void* data, Integer length);

// Parses an APP1 payload ("Exif", two zero bytes, a TIFF structure) into IOParams: the EXIF
// and GPS fields and the thumbnail. False when the data does not begin with "Exif".
bool DecodeExifBlock(const void* Data, Integer Length, TIOParamsVals& IOParams);

// The EXIF and GPS fields and the thumbnail of IOParams as a small TIFF structure, with
// WithHeader behind the six bytes "Exif", 0, 0 of an APP1 payload. Empty when no block could
// be built.
std::vector<Byte> EncodeExifBlock(TIOParamsVals& IOParams, bool WithHeader);

// Copies every EXIF and GPS field, the tag list, the maker note and, with WithBitmap, the
// thumbnail from Source to Dest. The numeric tagged values, the orientation and the EXIF
// resolutions go through Dest's property writers, so Dest's linked fields follow.
void CopyExifParams(const TIOParamsVals& Source, TIOParamsVals& Dest, bool WithBitmap);

// "YYYY:MM:DD HH:MM:SS" read by fixed character positions (separators are not checked);
// 0 when the text is not a valid date and time.
TDateTime ExifTextToDateTime(const std::string& Text);
// The EXIF form of a date and time; "" for 0.
std::string DateTimeToExifText(TDateTime Value);
