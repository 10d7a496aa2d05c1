#include "imageio/plugins/plugin_pixels.h"

#include <climits>
#include <cstring>

Integer PluginPixelBits(Integer Code) {
  switch (Code) {
    case 1: return 1;
    case 2: case 3: return 8;
    case 4: return 16;
    case 5: return 24;
    case 6: case 7: return 32;
    case 8: return 48;
    default: return 0;
  }
}

Int64 PluginRowBytes(Integer Code, Int64 Width) {
  const Int64 bits = PluginPixelBits(Code);
  if (bits == 0 || Width < 0) return -1;
  const Int64 bytes = (Width * bits + 7) / 8;
  return bytes > INT_MAX ? -1 : bytes;
}

namespace {

// The same exchange reads and writes, on the way from one row to the other: red and blue of
// 24-bit pixels, the two bytes of each 48-bit sample.
void Exchange(const Byte* Source, Byte* Dest, Integer Code, Integer Width) {
  const size_t n = size_t(PluginRowBytes(Code, Width));
  if (Code == 5) {
    for (size_t i = 0; i + 2 < n; i += 3) {
      Dest[i] = Source[i + 2];
      Dest[i + 1] = Source[i + 1];
      Dest[i + 2] = Source[i];
    }
  } else if (Code == 8) {
    for (size_t i = 0; i + 1 < n; i += 2) {
      Dest[i] = Source[i + 1];
      Dest[i + 1] = Source[i];
    }
  } else {
    std::memcpy(Dest, Source, n);
  }
}

}  // namespace

void PluginRowToContainer(const Byte* Source, Byte* Dest, Integer Code, Integer Width) {
  Exchange(Source, Dest, Code, Width);
}

void ContainerRowToPlugin(const Byte* Source, Byte* Dest, Integer Code, Integer Width) {
  Exchange(Source, Dest, Code, Width);
}
