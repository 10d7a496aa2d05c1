// The EXIF side of a TIFF page: the EXIF tags of the main directory, the EXIF
// sub-directory with the user comment and maker note, and the GPS sub-directory.
#pragma once

#include "codecs/photo/tiff/tiff_tag_list.h"

class TIOParamsVals;

// Adds the main-directory EXIF tags to List, writes the EXIF directory (and the GPS
// directory when a GPS version is set) to the stream at once and adds their pointers.
// WholePage (a page with its picture, written from the stream's start): the EXIF block the
// fields were read from, when they were, is written instead, right after the header and
// brought up to date, so that it keeps what no field holds.
void WriteTiffExifTags(TTiffTagList& List, TIOParamsVals& IOParams, bool WholePage);
