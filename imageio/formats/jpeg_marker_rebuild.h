// Before a JPEG is written, its marker list is brought in line with the parameters: the
// resolution inside a Photoshop APP13 block, the IPTC datasets, the EXIF block and the XMP
// packet. The rebuilt list stays in the parameters.
#pragma once

class TIOParamsVals;

// The resolution block ("8BIM", 0x03ED) of the first APP13 marker takes DpiX and DpiY.
void PatchJpegResolutionMarker(TIOParamsVals& Params);

// PatchJpegResolutionMarker, then the IPTC, EXIF and XMP markers.
void RebuildJpegMarkers(TIOParamsVals& Params);
