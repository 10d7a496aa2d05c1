// Feeds the JPEG library from one of our streams, 65,536 bytes at a time.
#pragma once

#include <memory>

#include "codecs/photo/jpeg/jpeg_lib.h"

#include "imagebase/params/progress.h"
#include "platform/core/stream.h"

constexpr size_t kJpegSourceBufferSize = 65536;

struct TJpegStreamSource {
  jpeg_source_mgr pub;  // first: the library sees only this
  TStream* Stream = nullptr;
  bool StartOfFile = false;
  const TProgressRec* Progress = nullptr;
  std::unique_ptr<Byte[]> Buffer;
};

// Makes the decompression object read Stream from its current position. The same source
// record can be attached again to another stream (a table-only stream first, then the
// image): the buffer is kept, what was buffered from the earlier stream is dropped.
// The stream is left wherever reading ahead stopped. An empty stream fails Progress, which
// must outlive the decompression.
void AttachJpegStreamSource(j_decompress_ptr cinfo, TJpegStreamSource& Source, TStream& Stream,
                            const TProgressRec& Progress);
