// Parts of the JPEG writer other code may call on their own.
#pragma once

class TIOParamsVals;

// Replaces the ICC chunks of IOParams.JPEG_MarkerList() by the input profile cut into APP2
// chunks of 32,000 bytes; the marker sort puts them in sequence.
void WriteJpegIccMarkers(TIOParamsVals& IOParams);
