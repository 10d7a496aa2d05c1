// Hands the JPEG library's output to one of our streams, 65,536 bytes at a time. A short
// write sets the abort flag and the library carries on: the writer then skips finishing.
#pragma once

#include <memory>

#include "codecs/photo/jpeg/jpeg_lib.h"

#include "imagebase/params/progress.h"
#include "platform/core/stream.h"

constexpr size_t kJpegDestBufferSize = 65536;

struct TJpegStreamDest {
  jpeg_destination_mgr pub;  // first: the library sees only this
  TStream* Stream = nullptr;
  const TProgressRec* Progress = nullptr;
  std::unique_ptr<Byte[]> Buffer;
};

// Makes the compression object write to Stream at its current position; a short write
// fails Progress, which must outlive the compression.
void AttachJpegStreamDest(j_compress_ptr cinfo, TJpegStreamDest& Dest, TStream& Stream, const TProgressRec& Progress);
// Hands what the library has written so far to the stream attached, and all it writes
// from now on to Stream: the headers can be rewritten before the image data follows them.
void RedirectJpegStreamDest(j_compress_ptr cinfo, TStream& Stream);
