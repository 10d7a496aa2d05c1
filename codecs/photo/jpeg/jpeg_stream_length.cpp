/*
 * Measures a JPEG datastream by walking its markers from the stream's current position to the
 * end-of-image marker, then puts the position back where it was.
 */
#include "codecs/photo/jpeg/jpeg.h"
#include "codecs/photo/jpeg/jpeg_marker_scan.h"

namespace {
constexpr Byte kEndOfImage = 0xD9;
}  // namespace

Integer GetJpegStreamLength(TStream& Stream) {
  const Int64 start = Stream.Position();
  Int64 reached = start;
  {
    TPxBufferedReadStream buffered(Stream, 8192, false);
    TStreamReader in(buffered);
    Byte marker = 0;
    while (NextJpegMarker(in, marker)) {
      if (marker == kEndOfImage) break;
      if ((marker >= 0xC0 && marker <= 0xCF) || (marker >= 0xDA && marker <= 0xFE)) {
        Word length = 0;
        if (!ReadJpegSegmentLength(in, length) || !SkipJpegSegment(in, length)) break;
      }
    }
    // A failed read counts everything up to the stream's end as part of the image.
    reached = in.Failed() ? in.Size() : in.Position();
  }
  Stream.SetPosition(start);
  const Int64 length = reached - start;
  return length < 0 ? 0 : length > INT32_MAX ? INT32_MAX : Integer(length);
}
