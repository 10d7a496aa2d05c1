// The library's streams over ours: reads, writes and seeks go to a TStream, so neither the
// coded data nor anything temporary touches the file system. Messages the library reports
// are kept, the first error being the reason a failure is given.
#pragma once

#include <openjpeg.h>

#include <memory>
#include <string>

#include "platform/core/stream.h"

struct TOpjStreamDeleter {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct TOpjCodecDeleter {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct TOpjImageDeleter {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using TOpjStream = std::unique_ptr<opj_stream_t, TOpjStreamDeleter>;
using TOpjCodec = std::unique_ptr<opj_codec_t, TOpjCodecDeleter>;
using TOpjImage = std::unique_ptr<opj_image_t, TOpjImageDeleter>;

// A reading stream over the bytes from the stream's position to its end.
TOpjStream OpenOpjReadStream(TStream& stream);
// A writing stream; a short write fails the library's call, and *write_failed turns true.
TOpjStream OpenOpjWriteStream(TStream& stream, bool* write_failed);

// Collects the library's first error message for a codec.
class TOpjMessages {
 public:
  void Attach(opj_codec_t* codec);
  const std::string& FirstError() const { return first_error_; }

 private:
  std::string first_error_;
};

// Threads the library may use for one image: one per processor.
int OpjThreadCount();
