// Walking the markers of a JPEG datastream without the library: the ICC assembly and the
// length of embedded JPEG data scan the bytes themselves.
#pragma once

#include "platform/core/stream_reader.h"

// Scans for 0xFF and answers the marker byte after it; fill bytes (more 0xFF) lead to the
// byte after them. False at the end of the data.
inline bool NextJpegMarker(TStreamReader& In, Byte& Marker) {
  Byte b = 0;
  do {
    if (!In.U8(b)) return false;
  } while (b != 0xFF);
  do {
    if (!In.U8(b)) return false;
  } while (b == 0xFF);
  Marker = b;
  return true;
}

// The big-endian segment length that follows a marker. A value below 2 cannot cover its
// own field: False, so that no walk steps backwards or stands still.
inline bool ReadJpegSegmentLength(TStreamReader& In, Word& Length) {
  return In.U16BE(Length) && Length >= 2;
}

// Steps over the rest of a segment whose length field was just read.
inline bool SkipJpegSegment(TStreamReader& In, Word Length) { return In.Skip(Int64(Length) - 2); }
