// The camera RAW plug-in: one format, the RAW files the decoders know, read through the
// host's callbacks and developed like the built-in reader. The host reads the EXIF data
// itself (information 260); "-e" among RAW_EXTRAPARAMS asks for the preview image the file
// carries instead of a decode. Every call has its own decoders, so the host may call
// concurrently.
#include <libraw/libraw.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "codecs/more/raw/raw_decoders.h"
#include "codecs/more/raw/raw_develop.h"
#include "imageio/plugins/pxp_interface.h"
#include "plugins/dcrawlib/pxp_datastream.h"

#define PXP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct THandle {
  TPXP_Progress progress = nullptr;
  TPxpStreamCallbacks stream;
  TPXP_GetParameter getparam = nullptr;
  TPXP_SetParameter setparam = nullptr;
  int32_t width = 0, height = 0, code = 0, size = 0;
  // Not cleared when made: the develop writes every byte, and clearing a photo's worth of
  // memory first would touch it twice.
  std::unique_ptr<uint8_t[]> data;
  bool have_data = false;
};

// Makes the buffer for n bytes; answers it, or nullptr when memory is short.
uint8_t* MakeData(THandle& h, size_t n) {
  h.data.reset(new (std::nothrow) uint8_t[n]);
  h.size = h.data ? int32_t(n) : 0;
  if (h.data) RawAdviseLargePages(h.data.get(), n);
  return h.data.get();
}

std::string Param(const THandle& h, const char* name) {
  char value[PXP_PARAM_VALUE_SIZE] = {};
  h.getparam(name, value, h.stream.UserData);
  value[PXP_PARAM_VALUE_SIZE - 1] = 0;
  return value;
}

bool BoolParam(const THandle& h, const char* name) {
  const std::string v = Param(h, name);
  return v == "1" || v == "TRUE" || v == "True" || v == "true";
}

double FloatParam(const THandle& h, const char* name, double fallback) {
  const std::string v = Param(h, name);
  double value = fallback;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  return ec == std::errc() && end != v.data() ? value : fallback;
}

TRawDevelopOptions Options(const THandle& h) {
  TRawDevelopOptions o;
  o.HalfSize = BoolParam(h, "RAW_HALFSIZE");
  o.Gamma = FloatParam(h, "RAW_GAMMA", o.Gamma);
  o.Bright = FloatParam(h, "RAW_BRIGHT", o.Bright);
  o.RedScale = FloatParam(h, "RAW_REDSCALE", o.RedScale);
  o.BlueScale = FloatParam(h, "RAW_BLUESCALE", o.BlueScale);
  o.UseAutoWB = BoolParam(h, "RAW_USEAUTOWB");
  o.UseCameraWB = BoolParam(h, "RAW_USECAMERAWB");
  o.FourColorRGB = BoolParam(h, "RAW_FOURCOLORRGB");
  return o;
}

// The preview image the file carries: a JPEG handed over whole, or RGB rows.
void ReadEmbeddedPreview(THandle& h, LibRaw& decoders) {
  if (decoders.unpack_thumb() != LIBRAW_SUCCESS) return;
  const libraw_thumbnail_t& t = decoders.imgdata.thumbnail;
  if (!t.thumb || t.tlength <= 0) return;
  if (t.tformat == LIBRAW_THUMBNAIL_JPEG) {
    if (!MakeData(h, size_t(t.tlength))) return;
    std::memcpy(h.data.get(), t.thumb, size_t(t.tlength));
    h.code = PXP_PIXEL_ENCODED;
    h.width = t.twidth;
    h.height = t.theight;
  } else if (t.tformat == LIBRAW_THUMBNAIL_BITMAP && t.tcolors == 3 &&
             int64_t(t.twidth) * t.theight * 3 <= int64_t(t.tlength)) {
    const size_t n = size_t(t.twidth) * t.theight * 3;
    if (!MakeData(h, n)) return;
    std::memcpy(h.data.get(), t.thumb, n);
    h.code = PXP_PIXEL_24RGB;
    h.width = t.twidth;
    h.height = t.theight;
  } else {
    return;
  }
  h.have_data = true;
}

void Read(THandle& h, bool parameters_only) {
  TPxpDatastream source(h.stream);
  auto decoders = std::make_unique<TRawDecoders>();
  source.BeforeRead = [&decoders] { return decoders->AdviseSensorPages(); };
  if (decoders->open_datastream(&source) != LIBRAW_SUCCESS) return;
  h.setparam("RAW_CAMERA", RawCameraName(*decoders).c_str(), h.stream.UserData);
  if (Param(h, "RAW_EXTRAPARAMS").find("-e") != std::string::npos) {
    if (!parameters_only) ReadEmbeddedPreview(h, *decoders);
    return;
  }
  const TRawDevelopOptions options = Options(h);
  const bool wide = BoolParam(h, "ISNATIVEPIXELFORMAT");
  int width = 0, height = 0;
  RawOutputSize(*decoders, options, width, height);
  h.width = width;
  h.height = height;
  h.code = wide ? PXP_PIXEL_48RGB : PXP_PIXEL_24RGB;
  if (parameters_only) return;
  const std::string error = DevelopRaw(
      *decoders, options, wide ? TRawRowLayout::kRgb16BigEndian : TRawRowLayout::kRgb8,
      [&](int w, int hgt, int y) -> uint8_t* {
        if (y == 0) {
          const int64_t bytes = int64_t(w) * hgt * (wide ? 6 : 3);
          if (bytes > INT32_MAX) return nullptr;
          h.width = w;
          h.height = hgt;
          if (!MakeData(h, size_t(bytes))) return nullptr;
        }
        return h.data.get() + size_t(y) * size_t(h.width) * (wide ? 6 : 3);
      },
      [&](int percent) {
        if (percent >= 0) h.progress(percent, h.stream.UserData);
        return true;
      });
  if (!error.empty()) {
    h.data.reset();
    h.size = 0;
    return;
  }
  h.have_data = true;
}

int32_t kCapability = PXP_CAN_READ | PXP_CONCURRENT;
int32_t kFormatCount = 1;
int32_t kWantsMetadata = 1;

}  // namespace

PXP_EXPORT void PXP_UseCDECL() {}

PXP_EXPORT void* PXP_Initialize(int32_t) { return new (std::nothrow) THandle; }

PXP_EXPORT void PXP_Finalize(void* handle) { delete static_cast<THandle*>(handle); }

PXP_EXPORT void* PXP_GetInfo(void* handle, int32_t info) {
  auto* h = static_cast<THandle*>(handle);
  switch (info) {
    case PXP_INFO_CAPABILITY: return &kCapability;
    case PXP_INFO_FORMATNAME: return const_cast<char*>("Camera RAW");
    case PXP_INFO_EXTENSIONS: return const_cast<char*>("CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2;DNG");
    case PXP_INFO_FORMATCOUNT: return &kFormatCount;
    case PXP_INFO_WANTSMETADATA: return &kWantsMetadata;
    default: break;
  }
  if (!h) return nullptr;
  switch (info) {
    case PXP_INFO_WIDTH: return &h->width;
    case PXP_INFO_HEIGHT: return &h->height;
    case PXP_INFO_PIXELFORMAT: return &h->code;
    case PXP_INFO_DATA: return h->have_data ? h->data.get() : nullptr;
    case PXP_INFO_DATASIZE: return h->have_data ? &h->size : nullptr;
    default: return nullptr;
  }
}

PXP_EXPORT void PXP_SetInfo(void*, int32_t, void*) {}

PXP_EXPORT void PXP_SetCallBacks(void* handle, TPXP_Progress progressfun, TPXP_Read readfun, TPXP_Write,
                                 TPXP_PositionSet posset, TPXP_PositionGet posget, TPXP_Length lenfun,
                                 TPXP_GetParameter getparam, TPXP_SetParameter setparam, void* userData) {
  auto* h = static_cast<THandle*>(handle);
  if (!h) return;
  h->progress = progressfun;
  h->stream = TPxpStreamCallbacks{readfun, posset, posget, lenfun, userData};
  h->getparam = getparam;
  h->setparam = setparam;
}

PXP_EXPORT void PXP_ExecuteRead(void* handle, int32_t parametersOnly) {
  auto* h = static_cast<THandle*>(handle);
  if (!h) return;
  try {
    Read(*h, parametersOnly != 0);
  } catch (...) {
    // Nothing may unwind into the host: a failed read answers no data.
    h->have_data = false;
  }
}

PXP_EXPORT void PXP_ExecuteWrite(void*) {}

PXP_EXPORT int32_t PXP_ExecuteTry(void* handle) {
  auto* h = static_cast<THandle*>(handle);
  if (!h) return 0;
  try {
    TPxpDatastream source(h->stream);
    auto decoders = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    return decoders->open_datastream(&source) == LIBRAW_SUCCESS ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

PXP_EXPORT void PXP_AddParameter(void*, const char*) {}
