// The camera RAW plug-in: one format, the RAW files the decoders know, read through the
// host's callbacks and developed like the built-in reader, the decoders in child processes
// of the decoders' helper program as there (codecs/more/raw/raw_isolated.h), so that a
// damaged file cannot end the host; the helper lies beside the plug-in. The
// host reads the EXIF data itself (information 260); "-e" among RAW_EXTRAPARAMS asks for the
// preview image the file carries instead of a decode. Every call has its own decoders, so
// the host may call concurrently. This interface carries no cancel: a develop runs to its
// end or its time limit.
#include <libraw/libraw.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "codecs/more/raw/raw_isolated.h"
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
  // The developed rows stay in the block the decoders' child wrote them to; a preview is
  // kept as it arrived.
  TRawDevelopedImage developed;
  std::vector<uint8_t> preview;
  const uint8_t* data = nullptr;
  bool have_data = false;
};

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
void ReadEmbeddedPreview(THandle& h, const TIsolatedSource& input, size_t file_bytes) {
  TRawPreview p;
  // Whatever the file keeps, even unpacked to 16-bit samples, fits in a few times its size.
  if (!ReadRawPreviewIsolated(input, 4 * file_bytes + (size_t(1) << 20), p).Ok) return;
  if (p.Format == LIBRAW_THUMBNAIL_JPEG) {
    h.code = PXP_PIXEL_ENCODED;
  } else if (p.Format == LIBRAW_THUMBNAIL_BITMAP && p.Colors == 3 && p.Width > 0 && p.Height > 0 &&
             int64_t(p.Width) * p.Height * 3 <= int64_t(p.Data.size())) {
    p.Data.resize(size_t(p.Width) * size_t(p.Height) * 3);
    h.code = PXP_PIXEL_24RGB;
  } else {
    return;
  }
  if (p.Data.size() > size_t(INT32_MAX)) return;
  h.preview = std::move(p.Data);
  h.width = p.Width;
  h.height = p.Height;
  h.data = h.preview.data();
  h.size = int32_t(h.preview.size());
  h.have_data = true;
}

// The file identified last and what the decoders said of it, which follows from the file's
// length and the stretches they read: the host asks whether a file is one of ours and then
// reads its parameters, and a folder's files from one camera keep what tells them apart in the
// same places. So the next file's bytes in those stretches are read first: the same bytes
// answer at once, and other bytes are mostly all the child needs to identify that file,
// where the whole file would be copied for it. (A develop copies the file anyway; its
// identification is not worth sparing.) One file is remembered, whatever the threads.
struct TIdentified {
  bool known = false;
  size_t size = 0;
  bool half_size = false;
  TRawIdentity identity;
  std::vector<uint8_t> read;  // the stretches' bytes, one after the other
};
std::mutex gIdentifiedLock;
TIdentified gIdentified;
constexpr size_t kRememberedBytes = size_t(16) << 20;

// A stretch of the identification, cut to the file's end.
size_t StretchBytes(const TRawIdentity::TStretch& stretch, size_t size) {
  if (stretch.At < 0 || size_t(stretch.At) >= size) return 0;
  return std::min(size_t(stretch.Bytes), size - size_t(stretch.At));
}

void Remember(const THostFile& file, const TRawDevelopOptions& options, const TRawIdentity& identity) {
  if (!identity.ReadKnown) return;
  TIdentified kept;
  for (const TRawIdentity::TStretch& stretch : identity.Read) {
    const size_t n = StretchBytes(stretch, file.Size);
    if (kept.read.size() + n > kRememberedBytes) return;
    kept.read.insert(kept.read.end(), file.Data->Data() + stretch.At, file.Data->Data() + stretch.At + n);
  }
  kept.known = true;
  kept.size = file.Size;
  kept.half_size = options.HalfSize;
  kept.identity = identity;
  const std::lock_guard<std::mutex> hold(gIdentifiedLock);
  gIdentified = std::move(kept);
}

// Whether file holds the remembered file's bytes in its stretches, at its length.
bool SameAsKnown(const THostFile& file, const TIdentified& known) {
  if (file.Size != known.size) return false;
  const uint8_t* expected = known.read.data();
  for (const TRawIdentity::TStretch& stretch : known.identity.Read) {
    const size_t n = StretchBytes(stretch, known.size);
    if (std::memcmp(file.Data->Data() + stretch.At, expected, n) != 0) return false;
    expected += n;
  }
  return true;
}

// The host's file identified from stretches of it: those the remembered file was told by,
// counted from the start and, for a file of another length, from the end too (a directory at
// the end moves with it), then a window where the decoders would read beyond them, a few
// times over. False when the whole file is needed, or when the decoders knew no RAW file in
// what they read, which the whole file would not change (unknown). The block's pages cost only
// where written; present holds the stretches read into file already.
bool IdentifyFromStretches(const TPxpStreamCallbacks& stream, const TRawDevelopOptions& options,
                           const TIdentified& known, THostFile& file, std::vector<TRawIdentity::TStretch> present,
                           TRawIdentity& identity, bool& unknown) {
  constexpr int kCalls = 4;
  constexpr int64_t kWindow = 64 << 10;
  const auto add = [&](TRawIdentity::TStretch s) {
    if (present.size() >= 64) return false;
    s = ReadHostStretch(stream, file, s);
    if (s.Bytes > 0) present.push_back(s);
    return s.Bytes > 0;
  };
  const int64_t moved = int64_t(file.Size) - int64_t(known.size);
  if (present.empty())
    for (const TRawIdentity::TStretch& s : known.identity.Read) add(s);
  if (moved != 0)
    for (const TRawIdentity::TStretch& s : known.identity.Read) add({s.At + moved, s.Bytes});
  for (int call = 0; call < kCalls && !present.empty(); ++call) {
    const TRawEnd end = IdentifyRawIsolated(TIsolatedSource(*file.Data, Int64(file.Size)), options, present, identity);
    if (end.Ok) return true;
    unknown = end.Unknown;
    if (!end.Elsewhere || end.ElsewhereAt < 0 || !add({end.ElsewhereAt / kWindow * kWindow, kWindow})) return false;
  }
  return false;
}

// What the decoders tell of the host's file, for its parameters: the file remembered, else
// the file from stretches of it, else the whole file.
bool IdentifyHostFile(const TPxpStreamCallbacks& stream, const TRawDevelopOptions& options, TRawIdentity& identity) {
  TIdentified known;
  {
    const std::lock_guard<std::mutex> hold(gIdentifiedLock);
    known = gIdentified;
  }
  if (known.known) {
    THostFile file = HostFileBlock(stream);
    std::vector<TRawIdentity::TStretch> read;
    if (file.Size == known.size) {
      for (const TRawIdentity::TStretch& s : known.identity.Read)
        if (const TRawIdentity::TStretch got = ReadHostStretch(stream, file, s); got.Bytes > 0) read.push_back(got);
      if (known.half_size == options.HalfSize && read.size() == known.identity.Read.size() && SameAsKnown(file, known)) {
        identity = known.identity;
        return true;
      }
    }
    bool unknown = false;
    if (file.Data && IdentifyFromStretches(stream, options, known, file, read, identity, unknown)) {
      Remember(file, options, identity);
      return true;
    }
    if (unknown) return false;
  }
  THostFile bytes = ReadHostStream(stream);
  // Nothing to identify: no child for it.
  if (bytes.Size == 0) return false;
  if (!IdentifyRawIsolated(TIsolatedSource(*bytes.Data, Int64(bytes.Size)), options, identity).Ok) return false;
  Remember(bytes, options, identity);
  return true;
}

void Read(THandle& h, bool parameters_only) {
  const TRawDevelopOptions options = Options(h);
  TRawIdentity identity;
  if (parameters_only && !IdentifyHostFile(h.stream, options, identity)) return;
  THostFile bytes;
  std::unique_ptr<TIsolatedSource> source;
  if (!parameters_only) {
    bytes = ReadHostStream(h.stream);
    source = std::make_unique<TIsolatedSource>(*bytes.Data, Int64(bytes.Size));
    if (!IdentifyRawIsolated(*source, options, identity).Ok) return;
  }
  h.setparam("RAW_CAMERA", identity.Camera.c_str(), h.stream.UserData);
  if (Param(h, "RAW_EXTRAPARAMS").find("-e") != std::string::npos) {
    if (!parameters_only) ReadEmbeddedPreview(h, *source, bytes.Size);
    return;
  }
  const bool wide = BoolParam(h, "ISNATIVEPIXELFORMAT");
  h.width = identity.Width;
  h.height = identity.Height;
  h.code = wide ? PXP_PIXEL_48RGB : PXP_PIXEL_24RGB;
  if (parameters_only) return;
  // Nothing is sized by dimensions the file cannot hold.
  if (!RawIdentityFitsFile(identity, int64_t(bytes.Size))) return;
  TRawWatch watch;
  watch.Progress = [&h](int percent) { h.progress(percent, h.stream.UserData); };
  TRawDevelopedImage& image = h.developed;
  const int64_t sensor = int64_t(identity.SensorWidth) * identity.SensorHeight;
  if (!DevelopRawIsolated(*source, options, wide ? TRawRowLayout::kRgb16BigEndian : TRawRowLayout::kRgb8, identity.Width,
                          identity.Height, image, watch, RawDecodeTimeLimit(sensor))
           .Ok)
    return;
  // The interface states the data's size in 32 bits.
  const int64_t bytes_out = int64_t(image.RowBytes) * image.Height;
  if (bytes_out > INT32_MAX) {
    image = {};
    return;
  }
  h.width = image.Width;
  h.height = image.Height;
  h.data = image.Memory->Data();
  h.size = int32_t(bytes_out);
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
    case PXP_INFO_DATA: return h->have_data ? const_cast<uint8_t*>(h->data) : nullptr;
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
    TRawIdentity identity;
    return IdentifyHostFile(h->stream, {}, identity) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

PXP_EXPORT void PXP_AddParameter(void*, const char*) {}
