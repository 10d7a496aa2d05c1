/*
 * Copies a JPEG datastream from input to output and stops at each segment so that the caller can
 * decide about it. Next works on a window of the input, buffer_ from pos_ to end_, which Fill
 * refills. A segment is not written when it is handed over: a caller that does not write it before
 * the next step drops it. Output is buffered, so OutputWhole has to be asked at the end.
 */
#include "codecs/photo/jpeg/jpeg_segment_walk.h"

#include <cstring>

namespace {

constexpr size_t kWalkBufferSize = 8192;

// Markers without a length: stuffed zero, TEM, restarts and start of image.
bool IsStandalone(Byte marker) { return marker <= 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

}  // namespace

TJpegSegmentWalk::TJpegSegmentWalk(TStream& In, TStream& Out, TProgressRec& Progress)
    : in_(In), progress_(Progress), out_(Out, int(kWalkBufferSize)), buffer_(kWalkBufferSize) {
  total_ = In.Size() - In.Position();
}

// Makes wanted unread bytes lie together from pos_ on. It may move or reallocate the buffer, so
// pointers into it do not survive the call. On False the bytes that are left stay unread.
bool TJpegSegmentWalk::Fill(size_t wanted) {
  if (end_ - pos_ >= wanted) return true;
  if (input_ended_) return false;
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    consumed_ += Int64(pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (buffer_.size() < wanted) buffer_.resize(wanted);
  while (end_ < wanted) {
    const Int64 n = in_.Read(buffer_.data() + end_, Int64(buffer_.size() - end_));
    if (n <= 0) {
      input_ended_ = true;
      return false;
    }
    end_ += size_t(n);
  }
  return true;
}

void TJpegSegmentWalk::Put(const Byte* data, size_t count) {
  if (count) out_.Write(data, Int64(count));
}

void TJpegSegmentWalk::ReportProgress() {
  if (total_ <= 0 || !progress_.fOnProgress) return;
  const Integer percent = Integer(Double(consumed_ + Int64(pos_)) * (100.0 / Double(total_)));
  if (percent == last_percent_) return;
  last_percent_ = percent;
  progress_.Report(percent);
}

TJpegSegmentWalk::TStep TJpegSegmentWalk::Next() {
  for (;;) {
    // Everything up to the next 0xFF is data of the image: copied in one piece.
    if (!Fill(1)) return jsExhausted;
    const Byte* start = buffer_.data() + pos_;
    const Byte* ff = static_cast<const Byte*>(std::memchr(start, 0xFF, end_ - pos_));
    if (!ff) {
      Put(start, end_ - pos_);
      pos_ = end_;
      continue;
    }
    Put(start, size_t(ff - start));
    pos_ = size_t(ff - buffer_.data());
    // The input ended in 0xFF bytes; the last is still unread and gets copied.
    if (!SkipFillBytes()) return CopyRest();
    Marker = buffer_[pos_ + 1];
    pos_ += 2;
    ReportProgress();
    const Byte pair[2] = {0xFF, Marker};
    if (IsStandalone(Marker)) {
      Put(pair, 2);
      continue;
    }
    if (Marker < 0xC0) return jsInvalid;
    if (Marker == 0xD9) {
      Put(pair, 2);
      CopyRest();
      return jsEnd;
    }
    if (!Fill(2)) {
      Put(pair, 2);
      return CopyRest();
    }
    const size_t length = (size_t(buffer_[pos_]) << 8) | buffer_[pos_ + 1];
    if (length < 2) return jsInvalid;
    // The length field is still unread and counts itself: 00 10 means 16 bytes, 2 of field and 14
    // of payload.
    if (!Fill(length)) {
      // A segment cut short by the end of the file: what there is stays, as it was.
      Put(pair, 2);
      return CopyRest();
    }
    pos_ += 2;
    Payload.resize(length - 2);
    std::memcpy(Payload.data(), buffer_.data() + pos_, Payload.size());
    pos_ += Payload.size();
    return jsSegment;
  }
}

TJpegSegmentWalk::TStep TJpegSegmentWalk::CopyRest() {
  // The first pass writes what is buffered even when the input has already ended.
  do {
    Put(buffer_.data() + pos_, end_ - pos_);
    pos_ = end_;
  } while (Fill(1));
  return jsExhausted;
}

bool TJpegSegmentWalk::SkipFillBytes() {
  for (;;) {
    if (!Fill(2)) return false;
    if (buffer_[pos_ + 1] != 0xFF) return true;
    ++pos_;
  }
}

// The marker stays unread for Next; fill bytes before it are dropped.
bool TJpegSegmentWalk::NextMarkerIn(Byte low, Byte high) {
  if (!Fill(1) || buffer_[pos_] != 0xFF || !SkipFillBytes()) return false;
  return buffer_[pos_ + 1] >= low && buffer_[pos_ + 1] <= high;
}

bool TJpegSegmentWalk::WriteSegment(Byte marker, const Byte* payload, size_t length) {
  if (length > kMaxJpegSegmentPayload) return false;
  // 100 payload bytes give 102, written as 00 66.
  const size_t field = length + 2;
  const Byte head[4] = {0xFF, marker, Byte(field >> 8), Byte(field)};
  Put(head, 4);
  Put(payload, length);
  return true;
}

bool TJpegSegmentWalk::OutputWhole() { return out_.Flush(); }
