/*
 * Converts between CMYK and BGR pixels, through a built-in colour profile when the global setting
 * asks for it and it loads, and by plain formulas otherwise. Each conversion first asks for a
 * prepared transform, and a null answer selects the formulas. The profile, its sRGB partner and
 * both transforms are built once, on first need, and then shared. The setting is read on every
 * call, so a change applies from the next conversion.
 */
#include "imageio/cms_builtin_cmyk.h"

#include <lcms2.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "imageio/cms_builtin_cmyk_data.h"
#include "imageio/icc.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/pixel_convert.h"

namespace {

// Lives until the process ends. BuiltinCmykProfileBytes hands out a pointer into bytes, so they
// must not change once Pair has built them.
struct BuiltinPair {
  std::vector<Byte> bytes;
  TPxICC cmyk;
  TPxICC srgb;
  bool ready = false;
};

std::vector<Byte> Unpack() {
  std::vector<Byte> bytes(kBuiltinCmykProfileSize);
  // Goes in as the room available and comes back as the bytes written; any difference from the
  // expected size yields an empty result.
  uLongf size = uLongf(bytes.size());
  if (uncompress(bytes.data(), &size, kBuiltinCmykProfileDeflated, uLong(kBuiltinCmykProfileDeflatedSize)) != Z_OK ||
      size != bytes.size())
    return {};
  return bytes;
}

// Built by the first caller while the others wait; read-only afterwards, so the prepared
// transforms serve every thread (the engine's transforms are reentrant).
const BuiltinPair& Pair() {
  static const std::unique_ptr<BuiltinPair> pair = [] {
    auto p = std::make_unique<BuiltinPair>();
    p->bytes = Unpack();
    p->cmyk.LoadFromBuffer(p->bytes.data(), Integer(p->bytes.size()));
    // ready stays false here, and since the static is built only once, a failed load is not tried
    // again.
    if (!p->cmyk.IsValid()) return p;
    p->srgb.Assign_sRGBProfile();
    // Converting one pixel each way makes the transforms the pixel routines use.
    Byte cmyk[4] = {255, 255, 255, 255}, bgr[3] = {255, 255, 255};
    p->ready = p->cmyk.Transform(&p->srgb, pxcmsCMYK, pxcmsBGR, 0, 0, cmyk, bgr, 1) &&
               p->srgb.Transform(&p->cmyk, pxcmsBGR, pxcmsCMYK, 0, 0, bgr, cmyk, 1);
    return p;
  }();
  return *pair;
}

// The prepared transform, or nullptr when the formulas apply.
cmsHTRANSFORM CmykToBgrTransform() {
  // The setting is tested first, so the profile is not unpacked on this path while it is switched
  // off.
  if (!PxGlobalSettings().UseCMYKProfile || !LoadBuiltinCmykProfile()) return nullptr;
  return Pair().cmyk.MSTransform();
}

cmsHTRANSFORM BgrToCmykTransform() {
  if (!PxGlobalSettings().UseCMYKProfile || !LoadBuiltinCmykProfile()) return nullptr;
  return Pair().srgb.MSTransform();
}

}  // namespace

bool LoadBuiltinCmykProfile() { return Pair().ready; }

const Byte* BuiltinCmykProfileBytes(size_t& length) {
  length = Pair().bytes.size();
  return length ? Pair().bytes.data() : nullptr;
}

TRGB CmykToRgb(TCMYK Value) {
  if (cmsHTRANSFORM t = CmykToBgrTransform()) {
    TRGB out;
    // The structures are handed over as raw pixels, so their members must lie in memory in the
    // order of the transform's formats.
    cmsDoTransform(t, &Value, &out, 1);
    return out;
  }
  return PxCmykToRgb(Value);
}

TCMYK RgbToCmyk(TRGB Value) {
  if (cmsHTRANSFORM t = BgrToCmykTransform()) {
    TCMYK out;
    cmsDoTransform(t, &Value, &out, 1);
    return out;
  }
  return PxRgbToCmyk(Value);
}

// Without Weights, Dest is overwritten. With them, each pixel's result is blended into what Dest
// already holds, so Dest must be filled beforehand.
void CmykRowToRgb(const Byte* Source, Byte* Dest, Integer Count, const Integer* Weights) {
  if (Count <= 0) return;
  // Fetched once, so a whole row is converted by one method.
  const cmsHTRANSFORM t = CmykToBgrTransform();
  auto convert = [t](const Byte* s, Byte* d, Integer n) {
    if (t) {
      cmsDoTransform(t, s, d, cmsUInt32Number(n));
      return;
    }
    for (Integer i = 0; i < n; ++i, s += 4, d += 3) {
      const TRGB c = PxCmykToRgb(TCMYK{s[0], s[1], s[2], s[3]});
      d[0] = c.b;
      d[1] = c.g;
      d[2] = c.r;
    }
  };
  if (!Weights) {
    convert(Source, Dest, Count);
    return;
  }
  // The blend needs the old Dest bytes, so converted pixels go to a fixed stack buffer first; 1000
  // pixels take two rounds, 512 and 488.
  constexpr Integer kChunk = 512;
  Byte converted[kChunk * 3];
  for (Integer done = 0; done < Count; done += kChunk) {
    const Integer n = std::min(kChunk, Count - done);
    convert(Source + size_t(done) * 4, converted, n);
    Byte* d = Dest + size_t(done) * 3;
    for (Integer i = 0; i < n; ++i) {
      const Int64 w = Weights[done + i];
      for (int ch = 0; ch < 3; ++ch) {
        Byte& out = d[i * 3 + ch];
        // Weights are fractions of 262144 (1 << 18): 0 keeps the old byte and 262144 replaces it.
        // With 131072, an old 100 and a new 200 give 100 + 50 = 150.
        out = Byte(out + (((Int64(converted[i * 3 + ch]) - out) * w) >> 18));
      }
    }
  }
}

void BgrRowToCmyk(const Byte* Source, Byte* Dest, Integer Count) {
  if (Count <= 0) return;
  // A single call converts the whole row; the loop below is the formula path, pixel by pixel.
  if (cmsHTRANSFORM t = BgrToCmykTransform()) {
    cmsDoTransform(t, Source, Dest, cmsUInt32Number(Count));
    return;
  }
  for (Integer i = 0; i < Count; ++i, Source += 3, Dest += 4) {
    const TCMYK c = PxRgbToCmyk(TRGB{Source[0], Source[1], Source[2]});
    Dest[0] = c.c;
    Dest[1] = c.m;
    Dest[2] = c.y;
    Dest[3] = c.k;
  }
}
