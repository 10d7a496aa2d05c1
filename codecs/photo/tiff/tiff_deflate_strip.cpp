/*
 * Compresses rows into one zlib stream and passes the result on through a 64 KiB buffer. Write
 * takes the rows in order and Finish must follow once, because the destructor only frees zlib's
 * state and writes no tail. A failure clears fOk, after which both answer false without calling
 * zlib.
 */
#include "codecs/photo/tiff/tiff_deflate_strip.h"

#include <zlib.h>

namespace {

constexpr size_t kOutBuffer = 65536;

}  // namespace

struct TTiffDeflateStrip::State {
  z_stream z{};
  // Kept apart from fOk: a later write error clears fOk, yet deflateEnd is still due.
  bool open = false;
};

int TiffZipLevel(Integer ZipCompression) {
  switch (ZipCompression) {
    case 0: return Z_BEST_SPEED;
    case 2: return Z_BEST_COMPRESSION;
    default: return Z_DEFAULT_COMPRESSION;
  }
}

TTiffDeflateStrip::TTiffDeflateStrip(TStream& Out, int Level)
    : fOut(Out), fState(std::make_unique<State>()), fBuffer(kOutBuffer) {
  fOk = deflateInit2(&fState->z, Level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  fState->open = fOk;
}

TTiffDeflateStrip::~TTiffDeflateStrip() {
  if (fState->open) deflateEnd(&fState->z);
}

bool TTiffDeflateStrip::Pump(int flush) {
  z_stream& z = fState->z;
  for (;;) {
    z.next_out = fBuffer.data();
    z.avail_out = uInt(fBuffer.size());
    const int rc = deflate(&z, flush);
    if (rc == Z_STREAM_ERROR) return fOk = false;
    const Int64 produced = Int64(fBuffer.size() - z.avail_out);
    if (produced > 0 && fOut.Write(fBuffer.data(), produced) != produced) return fOk = false;
    // A full output buffer can mean that zlib holds more, so input is done only when it is
    // consumed and room is left over. Finishing goes on until zlib reports the stream's end.
    if (flush == Z_FINISH ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) return true;
  }
}

bool TTiffDeflateStrip::Write(const Byte* Data, size_t Size) {
  if (!fOk) return false;
  z_stream& z = fState->z;
  // zlib counts in 32 bits; rows are far shorter, but feed large blocks in pieces anyway.
  while (Size > 0) {
    const size_t part = Size < (size_t(1) << 30) ? Size : (size_t(1) << 30);
    z.next_in = const_cast<Byte*>(Data);
    z.avail_in = uInt(part);
    if (!Pump(Z_NO_FLUSH)) return false;
    Data += part;
    Size -= part;
  }
  return true;
}

bool TTiffDeflateStrip::Finish() {
  if (!fOk) return false;
  fState->z.next_in = nullptr;
  fState->z.avail_in = 0;
  return Pump(Z_FINISH);
}
