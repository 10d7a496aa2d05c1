#include <vector>

#include "codecs/photo/jpeg/icc_chunks.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "codecs/photo/jpeg/jpeg_marker_scan.h"
#include "imagebase/params/params.h"

namespace {

// Markers whose segments may sit between the start of the image and its frame header.
bool IsSkippedSegment(Byte m) {
  return m == 0xC4 || m == 0xC8 || m == 0xCC || (m >= 0xDA && m <= 0xFE && m != JPEG_APP2);
}

bool GoesOnScanning(Byte m) { return m <= 0xBF || (m >= 0xD0 && m <= 0xD8); }

std::vector<Byte> CollectIccChunks(TStream& Stream) {
  TPxBufferedReadStream buffered(Stream, 8192, false);
  TStreamReader in(buffered);
  TIccChunkAssembler chunks;
  std::vector<Byte> payload;
  Byte marker = 0;
  while (NextJpegMarker(in, marker)) {
    if (GoesOnScanning(marker)) continue;
    if (!IsSkippedSegment(marker) && marker != JPEG_APP2) break;  // frame header or end of image
    Word length = 0;
    if (!ReadJpegSegmentLength(in, length)) break;
    if (marker != JPEG_APP2) {
      if (!SkipJpegSegment(in, length)) break;
      continue;
    }
    if (!in.Block(payload, Int64(length) - 2)) break;
    // Chunks that are not ICC, numbered 0 or too short to hold their header are left out.
    chunks.Add(payload.data(), payload.size());
    if (chunks.Complete()) break;
  }
  return chunks.Join();
}

}  // namespace

void ReadJpegIccProfile(TStream& Stream, TIOParamsVals& IOParams) {
  const Int64 start = Stream.Position();
  std::vector<Byte> profile;
  try {
    profile = CollectIccChunks(Stream);
  } catch (...) {
    Stream.SetPosition(start);
    throw;
  }
  Stream.SetPosition(start);
  if (!profile.empty()) IOParams.InputICCProfile().LoadFromBuffer(profile.data(), Integer(profile.size()));
}
