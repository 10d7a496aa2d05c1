// The walk both marker injectors make over a JPEG datastream: every byte that is not a
// segment (entropy-coded data, stuffed zeros, restart markers, SOI) goes to the output as it
// is, and each segment is handed to the caller, who copies, drops or rewrites it. Fill bytes
// (runs of 0xFF before a marker) are legal padding and are passed over.
#pragma once

#include <vector>

#include "imagebase/params/progress.h"
#include "platform/core/stream.h"

// A segment's payload can be at most this long: its 16-bit length field counts itself.
constexpr size_t kMaxJpegSegmentPayload = 65533;

class TJpegSegmentWalk {
 public:
  enum TStep : uint8_t {
    jsSegment,  // a segment is in Marker and Payload
    jsEnd,      // end of image: it and whatever follows it have been copied
    jsExhausted,  // the input ended without an end of image; what it held has been copied
    jsInvalid,  // a marker that cannot stand here (0x02 to 0xBF): the walk stops
  };

  // Reads In from its position to its end and writes at Out's position. Progress gets the
  // share of the input walked after every marker.
  TJpegSegmentWalk(TStream& In, TStream& Out, TProgressRec& Progress);

  TStep Next();
  Byte Marker = 0;
  std::vector<Byte> Payload;

  // Whether the input goes on with a marker in [low, high] right away.
  bool NextMarkerIn(Byte low, Byte high);
  // Writes the segment just read unchanged, or another one. False when the payload is too
  // long for a segment: nothing is written then.
  bool CopySegment() { return WriteSegment(Marker, Payload.data(), Payload.size()); }
  bool WriteSegment(Byte marker, const Byte* payload, size_t length);
  // Whether everything written reached the output so far; flushes.
  bool OutputWhole();

 private:
  bool Fill(size_t wanted);
  // With the input at a 0xFF: passes over the fill bytes (they are dropped), so that the
  // input is at the last 0xFF and the marker follows it. False when the input ends first.
  bool SkipFillBytes();
  // Copies everything left of the input unchanged (after the end of image, or a segment
  // that the input cuts short).
  TStep CopyRest();
  void Put(const Byte* data, size_t count);
  void ReportProgress();

  TStream& in_;
  TProgressRec& progress_;
  TPxBufferedWriteStream out_;
  std::vector<Byte> buffer_;
  size_t pos_ = 0, end_ = 0;
  Int64 consumed_ = 0;  // input bytes before buffer_[0]
  Int64 total_ = 0;
  Integer last_percent_ = -1;
  bool input_ended_ = false;
};
