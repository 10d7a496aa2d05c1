// Metadata blocks of a TIFF page: IPTC, XMP, imaging annotations and the ICC profile.
#pragma once

#include <string>

#include "codecs/photo/tiff/tiff_tag_list.h"

class TIOParamsVals;

// IPTC datasets (33723) as LONGs, count = length / 4 rounded up; nothing without datasets.
void AddTiffTagIptc(TTiffTagList& List, const TIOParamsVals& IOParams);
// The XMP packet (700) as BYTEs; nothing when empty.
void AddTiffTagXmp(TTiffTagList& List, const std::string& Packet);
// The annotations (32932) as BYTEs; nothing without marks.
void AddTiffTagImagingAnnot(TTiffTagList& List, const TIOParamsVals& IOParams);
// The input profile (34675) as UNDEFINED bytes, when it is valid and not yet applied to
// the pixels.
void AddTiffTagICC(TTiffTagList& List, const TIOParamsVals& IOParams);
