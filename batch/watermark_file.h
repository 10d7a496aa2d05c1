// Template files (".bwt"): an ini text with a section "General" holding "WatermarkNum" and
// one section per watermark, "Watermark0", "Watermark1", ..., each with the thirty keys of a
// watermark's options. Integers, enumerations (by ordinal) and colours (red in the low
// byte) are decimal text, the shadow switch "True" or "False", the font styles the words of
// FontStylesToString. The viewer's template and the save engine both read them here.
#pragma once

#include <string>

#include "app/imptypes.h"

class TIniDocument;

// More watermarks than any template needs; a count above it is a damaged file.
constexpr int kMaxTemplateWatermarks = 1000;

// The watermarks of a parsed template file. A missing key takes its read default, a
// missing file or "WatermarkNum" none. A number beyond what the watermark options window
// offers is brought into its range (kWatermarkLimits). A value that is not what its key
// holds (a number that is not one, an ordinal outside its enumeration) raises EConvertError
// naming the section, key and value; so does a count above kMaxTemplateWatermarks.
TWatermarksArray ReadWatermarks(const TIniDocument& doc);
// The same, from a file; a file that does not exist gives no watermarks. Raises
// EConvertError as above and EFOpenError when the file exists but cannot be read.
TWatermarksArray ReadWatermarksFile(const std::string& file_name);

// Writes "WatermarkNum" and every watermark's section, all thirty keys in their fixed
// order, over the file (other sections and keys of an existing file stay). The file is
// replaced atomically; answers False when it cannot be written.
bool WriteWatermarksFile(const std::string& file_name, const TWatermarksArray& watermarks);
