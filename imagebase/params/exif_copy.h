// Copying the EXIF side of one parameters object into another: the parameters object's own
// assignment and the EXIF block decoders share it.
#pragma once

class TIOParamsVals;

// Copies every EXIF and GPS field, the tag list, the source block, the maker note and,
// with WithBitmap, the thumbnail from Source to Dest. The numeric tagged values, the
// orientation and the EXIF resolutions go through Dest's property writers, so Dest's
// linked fields follow.
// With Direct, the orientation and the resolutions are stored into the EXIF fields alone,
// leaving Dest's TIFF orientation, its resolution and any view it reports to as they were.
void CopyExifParams(const TIOParamsVals& Source, TIOParamsVals& Dest, bool WithBitmap, bool Direct = false);
