#include "plugins/dcrawlib/pxp_datastream.h"

#include <algorithm>
#include <new>

#include "codecs/more/raw/raw_decoders.h"

namespace {
// What one callback reads at most.
constexpr int64_t kPiece = 1 << 20;
}  // namespace

THostFile ReadHostStream(const TPxpStreamCallbacks& Callbacks) {
  const int64_t base = uint32_t(Callbacks.PositionGet(Callbacks.UserData));
  const int64_t size = std::max<int64_t>(int64_t(uint32_t(Callbacks.Length(Callbacks.UserData))) - base, 0);
  THostFile file;
  // A block of at least a byte, so that an empty file still has one to hand over; a photo's
  // worth of fresh memory is best written in 2 MB pages, or else made present in one request.
  file.Data = std::make_unique<TSharedMemory>(size_t(std::max<int64_t>(size, 1)));
  if (!file.Data->Data()) throw std::bad_alloc();
  RawAdviseLargePages(file.Data->Data(), size_t(size));
  file.Data->Populate();
  int64_t got = 0;
  while (got < size && base + got <= INT32_MAX) {
    const int32_t n = Callbacks.Read(file.Data->Data() + got, int32_t(std::min(kPiece, size - got)), Callbacks.UserData);
    if (n <= 0) break;
    got += n;
  }
  file.Size = size_t(got);
  Callbacks.PositionSet(int32_t(base), Callbacks.UserData);
  return file;
}
