#include "imagebase/cms/cms_builtin_cmyk.h"

#include <lcms2.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "imagebase/cms/cms_builtin_cmyk_data.h"
#include "imagebase/cms/icc.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/pixel_convert.h"

namespace {

struct BuiltinPair {
  std::vector<Byte> bytes;
  TPxICC cmyk;
  TPxICC srgb;
  bool ready = false;
};

std::vector<Byte> Unpack() {
  std::vector<Byte> bytes(kBuiltinCmykProfileSize);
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
  if (!PxGlobalSettings().UseCMYKProfile || !LoadBuiltinCmykProfile()) return nullptr;
  return Pair().cmyk.MSTransform();
}

cmsHTRANSFORM BgrToCmykTransform() {
  if (!PxGlobalSettings().UseCMYKProfile || !LoadBuiltinCmykProfile()) return nullptr;
  return Pair().srgb.MSTransform();
}

// The container's fixed CMYK formulas over a row. Its row converter hands CMYK to the
// installed hooks while UseCMYKProfile is on, and those lead back here: only then, when the
// profile could not be opened, are the formulas taken pixel by pixel.
void FormulaRows(TPxPixelFormat from, TPxPixelFormat to, const Byte* s, Byte* d, Integer n) {
  if (!PxGlobalSettings().UseCMYKProfile) {
    TPxRowConverter(from, to).Convert(s, d, n);
    return;
  }
  for (Integer i = 0; i < n; ++i) {
    if (from == pxCMYK) {
      const TRGB c = PxCmykToRgb(TCMYK{s[4 * i], s[4 * i + 1], s[4 * i + 2], s[4 * i + 3]});
      std::memcpy(d + 3 * i, &c, 3);
    } else {
      const TCMYK c = PxRgbToCmyk(TRGB{s[3 * i], s[3 * i + 1], s[3 * i + 2]});
      std::memcpy(d + 4 * i, &c, 4);
    }
  }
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

void CmykRowToRgb(const Byte* Source, Byte* Dest, Integer Count, const Integer* Weights) {
  if (Count <= 0) return;
  const cmsHTRANSFORM t = CmykToBgrTransform();
  auto convert = [t](const Byte* s, Byte* d, Integer n) {
    if (t) cmsDoTransform(t, s, d, cmsUInt32Number(n));
    else FormulaRows(pxCMYK, px24RGB, s, d, n);
  };
  if (!Weights) {
    convert(Source, Dest, Count);
    return;
  }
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
        out = Byte(out + (((Int64(converted[i * 3 + ch]) - out) * w) >> 18));
      }
    }
  }
}

void BgrRowToCmyk(const Byte* Source, Byte* Dest, Integer Count) {
  if (Count <= 0) return;
  if (cmsHTRANSFORM t = BgrToCmykTransform()) {
    cmsDoTransform(t, Source, Dest, cmsUInt32Number(Count));
    return;
  }
  FormulaRows(px24RGB, pxCMYK, Source, Dest, Count);
}
