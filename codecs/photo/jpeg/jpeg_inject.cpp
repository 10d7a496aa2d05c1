#include "codecs/photo/jpeg/jpeg_inject.h"

#include <vector>

#include "codecs/photo/exif/exif_block.h"
#include "imagebase/metadata/iptc_info_list.h"
#include "imagebase/metadata/photoshop_resources.h"
#include "imagebase/metadata/app_segments.h"
#include "codecs/photo/jpeg/jpeg_segment_walk.h"

namespace {

constexpr Byte kApp0 = 0xE0, kApp1 = 0xE1, kApp12 = 0xEC, kApp13 = 0xED, kDqt = 0xDB;

bool IsApplicationSegment(Byte marker) { return marker >= kApp0 && marker <= kApp12; }

}  // namespace

bool InjectJpegIptc(TStream& InStream, TStream& OutStream, const TPxIPTCInfoList& IPTC, TProgressRec& Progress) {
  const std::vector<Byte> block = IPTC.SaveToStandardBuffer(true);
  if (block.size() > kMaxJpegSegmentPayload) return false;
  TJpegSegmentWalk walk(InStream, OutStream, Progress);
  bool written = false;
  const auto write_block = [&] {
    if (written) return true;
    written = true;
    return block.empty() || walk.WriteSegment(kApp13, block.data(), block.size());
  };
  for (;;) {
    const TJpegSegmentWalk::TStep step = walk.Next();
    if (step == TJpegSegmentWalk::jsInvalid) return false;
    if (step != TJpegSegmentWalk::jsSegment) break;
    const Byte marker = walk.Marker;
    if (IsApplicationSegment(marker)) {
      walk.CopySegment();
      // After the last of the application segments that open the file, unless an APP13
      // follows, where the block goes in its place.
      if (!walk.NextMarkerIn(kApp0, kApp13) && !write_block()) return false;
    } else if (marker == kApp13 && IsPhotoshopPayload(walk.Payload.data(), walk.Payload.size())) {
      // Only the IPTC resource changes; an IPTC resource met after the block was written
      // goes, so that the file holds one.
      std::vector<Byte> rewritten;
      if (!ReplaceIptcResource(walk.Payload.data(), walk.Payload.size(), written ? std::vector<Byte>() : block,
                               rewritten))
        return false;
      written = true;
      if (!rewritten.empty() && !walk.WriteSegment(kApp13, rewritten.data(), rewritten.size())) return false;
    } else {
      if (marker == kDqt && !write_block()) return false;
      walk.CopySegment();
    }
  }
  return walk.OutputWhole() && written;
}

bool InjectJpegExif(TStream& InStream, TStream& OutStream, TIOParamsVals& IOParams, TProgressRec& Progress) {
  const std::vector<Byte> block = EncodeExifBlock(IOParams, true);
  if (block.empty() || block.size() > kMaxJpegSegmentPayload) return false;
  TJpegSegmentWalk walk(InStream, OutStream, Progress);
  bool written = false;
  bool first = true;
  const auto write_block = [&] {
    if (written) return;
    written = true;
    walk.WriteSegment(kApp1, block.data(), block.size());
  };
  for (;;) {
    const TJpegSegmentWalk::TStep step = walk.Next();
    if (step == TJpegSegmentWalk::jsInvalid) return false;
    if (step != TJpegSegmentWalk::jsSegment) break;
    const Byte marker = walk.Marker;
    // A file that opens with neither APP0 nor APP1 (an Adobe or bare datastream) gets the
    // block right after its start of image.
    if (first && marker != kApp0 && marker != kApp1) write_block();
    first = false;
    if (marker == kApp1 && IsExifPayload(walk.Payload.data(), walk.Payload.size())) {
      write_block();
      continue;
    }
    walk.CopySegment();
    if (marker == kApp0 || marker == kApp1) write_block();
  }
  return walk.OutputWhole() && written;
}
