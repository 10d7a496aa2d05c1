// What the TIFF reader stores into the parameters object from a page's directories.
#pragma once

#include "imagebase/metadata/tiff_directory.h"
#include "codecs/photo/tiff/tiff_vars.h"

class TIOParamsVals;

// Size, layout, compression, texts, the TIFF-side EXIF fields (make, model, description,
// chromaticities ...) of the page's own directory.
void StoreTiffMainParams(const TTIFFEnv& Main, const TTIFFVars& Vars, Integer PageCount,
                         TIOParamsVals& IOParams);
// The EXIF table, the user comment and the maker note. Exif nullptr: every field absent.
void StoreTiffExifParams(const TTIFFEnv* Exif, TIOParamsVals& IOParams);
// The GPS table. Gps nullptr: every field absent.
void StoreTiffGpsParams(const TTIFFEnv* Gps, TIOParamsVals& IOParams);
// IPTC, XMP, annotations, ICC profile and colour map.
void StoreTiffMetadata(const TTIFFEnv& Main, const TTIFFVars& Vars, TIOParamsVals& IOParams);
// DPI, the EXIF resolutions and the page position, in inches whatever the unit.
void StoreTiffResolution(const TTIFFVars& Vars, TIOParamsVals& IOParams, Integer DefaultDpiX,
                         Integer DefaultDpiY);
