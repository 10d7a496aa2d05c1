#include "plugins/dcrawlib/pxp_datastream.h"

#include <algorithm>

namespace {
// What one callback reads at most.
constexpr int64_t kPiece = 1 << 20;
}  // namespace

std::vector<uint8_t> ReadHostStream(const TPxpStreamCallbacks& Callbacks) {
  const int64_t base = uint32_t(Callbacks.PositionGet(Callbacks.UserData));
  const int64_t size = std::max<int64_t>(int64_t(uint32_t(Callbacks.Length(Callbacks.UserData))) - base, 0);
  std::vector<uint8_t> data(size_t(size), 0);
  int64_t got = 0;
  while (got < size && base + got <= INT32_MAX) {
    const int32_t n = Callbacks.Read(data.data() + got, int32_t(std::min(kPiece, size - got)), Callbacks.UserData);
    if (n <= 0) break;
    got += n;
  }
  data.resize(size_t(got));
  Callbacks.PositionSet(int32_t(base), Callbacks.UserData);
  return data;
}
