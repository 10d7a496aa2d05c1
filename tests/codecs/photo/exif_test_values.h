// Shared by the EXIF tests: a parameters object with most EXIF and GPS fields set, and what
// exiftool lists for a file.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "imagebase/params/params.h"

namespace exiftest {

// EXIF, GPS and Windows text fields with values that show sign, fractions, UTF-16 and the
// references of each GPS group apart.
void FillExif(TIOParamsVals& p);

// exiftool -a -G1 -s as (group, tag) -> value; with two groups of one name the first wins.
std::map<std::pair<std::string, std::string>, std::string> ExifTool(const std::string& path);

}  // namespace exiftest
