#include "codecs/more/pcx/dcx_detect.h"

#include "codecs/common/signature_probe.h"

namespace {

constexpr Cardinal kDcxMagic = 0x3ADE68B1;
constexpr int kMaxPages = 1024;

}  // namespace

Boolean IsDcxStream(TStream& Stream) {
  TSignatureProbe probe(Stream);
  TStreamReader& reader = probe.Reader();
  Cardinal magic = 0;
  if (!reader.Seek(probe.Start()) || !reader.U32LE(magic) || magic != kDcxMagic) return false;
  const Int64 size = probe.Available();
  for (int page = 0; page < kMaxPages; ++page) {
    Cardinal offset = 0;
    // A directory that runs off the end of the stream is no directory.
    if (!reader.U32LE(offset)) return false;
    if (offset == 0) break;
    if (offset >= size) return false;
  }
  return true;
}
