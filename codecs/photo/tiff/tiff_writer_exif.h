// The EXIF side of a TIFF page: the EXIF tags of the main directory, the EXIF
// sub-directory with the user comment and maker note, and the GPS sub-directory.
#pragma once

#include "codecs/photo/tiff/tiff_tag_list.h"

class TIOParamsVals;

// Adds the main-directory EXIF tags to List, writes the EXIF directory (and the GPS
// directory when a GPS version is set) to the stream at once and adds their pointers.
void WriteTiffExifTags(TTiffTagList& List, const TIOParamsVals& IOParams);
