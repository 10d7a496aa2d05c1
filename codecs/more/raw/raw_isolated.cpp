#include "codecs/more/raw/raw_isolated.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "codecs/common/decode_budget.h"
#include "codecs/common/decoder_helper.h"
#include "codecs/more/raw/raw_isolated_calls.h"

using namespace raw_calls;

namespace {

// Identifying a file parses its headers alone, in some milliseconds; so does finding its
// preview.
constexpr std::chrono::milliseconds kOpenLimit{10000};

// The decoders develop a 24-megapixel photo in one to two seconds on a loaded machine (child
// process included); its limit is then 29 seconds.
constexpr int64_t kBaseMs = 5000;
constexpr int64_t kPixelsPerMs = 1000;

std::atomic<int32_t> g_test_limit{0};

// What one byte of a RAW file can become in the decoders' image (four 16-bit values per
// pixel, from packed or losslessly compressed samples).
constexpr int64_t kRawExpansion = 64;

constexpr char kDamaged[] = "the file";

// Runs a call in a child over the file and turns its end into the caller's; resized tells
// that the child answered kResize.
template <typename Arguments, typename Report>
TRawEnd RunRaw(const char* operation, const TIsolatedSource& source, const Arguments& arguments, Report& report,
               int rows, const TRawWatch& Watch, std::chrono::milliseconds limit,
               const std::function<void(const Byte*, size_t)>& received = {}, bool* resized = nullptr) {
  TRawEnd end;
  if (source.Descriptor() < 0) {
    end.Why = "the file cannot be read into memory";
    return end;
  }
  TIsolatedWatch watch;
  watch.limit = limit;
  watch.cancelled = Watch.Cancelled;
  if (Watch.Progress) watch.progress = [&](Int64 done) { Watch.Progress(int(done)); };
  watch.received = received;
  const TIsolatedResult r =
      rows >= 0 ? RunIsolated(DecoderHelper(), operation, arguments, report, {source.Descriptor(), rows}, watch)
                : RunIsolated(DecoderHelper(), operation, arguments, report, {source.Descriptor()}, watch);
  if (resized) *resized = r.end == TIsolatedEnd::kFailed && r.code == kResize;
  end.Ok = r.end == TIsolatedEnd::kDone;
  end.Cancelled = r.end == TIsolatedEnd::kCancelled;
  end.Unknown = r.end == TIsolatedEnd::kFailed && r.code == kUnknown;
  end.Elsewhere = r.end == TIsolatedEnd::kFailed && r.code == kElsewhere;
  if (end.Unknown) end.Why = "the file is no camera RAW file the decoders know";
  else if (end.Elsewhere) end.Why = "the decoders would read beyond the stretches handed over";
  else end.Why = IsolatedEndReason(r, kDamaged, limit, kRefused, report.why);
  return end;
}

}  // namespace

bool RawIdentityFitsFile(const TRawIdentity& Identity, int64_t FileBytes) {
  const int64_t sensor = int64_t(Identity.SensorWidth) * Identity.SensorHeight;
  const int64_t decoded = int64_t(Identity.RawWidth) * Identity.RawHeight * 2 + sensor * 8;
  return FitsDecodeBudget(decoded, FileBytes, kRawExpansion);
}

namespace {

TRawEnd Identify(const TIsolatedSource& Source, const TIdentifyArguments& Arguments, TRawIdentity& Identity,
                 const TRawWatch& Watch) {
  TIdentityReport report;
  TRawEnd end = RunRaw(kIdentify, Source, Arguments, report, -1, Watch, kOpenLimit);
  if (end.Elsewhere) end.ElsewhereAt = report.elsewhere_at;
  if (!end.Ok) return end;
  Identity.Width = report.width;
  Identity.Height = report.height;
  Identity.RawWidth = report.raw_width;
  Identity.RawHeight = report.raw_height;
  Identity.SensorWidth = report.sensor_width;
  Identity.SensorHeight = report.sensor_height;
  Identity.Camera.assign(report.camera, strnlen(report.camera, sizeof report.camera));
  Identity.ReadKnown = report.stretch_count >= 0 && report.stretch_count <= kMaxStretches;
  Identity.Read.clear();
  if (Identity.ReadKnown)
    for (int i = 0; i < report.stretch_count; ++i) Identity.Read.push_back({report.stretches[i].at, report.stretches[i].bytes});
  return end;
}

}  // namespace

TRawEnd IdentifyRawIsolated(const TIsolatedSource& Source, const TRawDevelopOptions& Options, TRawIdentity& Identity,
                            const TRawWatch& Watch) {
  return Identify(Source, TIdentifyArguments{Source.Span(), Options}, Identity, Watch);
}

TRawEnd IdentifyRawIsolated(const TIsolatedSource& Source, const TRawDevelopOptions& Options,
                            const std::vector<TRawIdentity::TStretch>& Present, TRawIdentity& Identity) {
  TIdentifyArguments arguments{Source.Span(), Options};
  TRawEnd end;
  // Too many to hand over, or none (which would say the whole file is there).
  if (Present.empty() || Present.size() > size_t(kMaxStretches)) {
    end.Elsewhere = true;
    end.Why = "the decoders would read beyond the stretches handed over";
    return end;
  }
  arguments.present_count = int(Present.size());
  for (size_t i = 0; i < Present.size(); ++i) arguments.present[i] = {Present[i].At, Present[i].Bytes};
  return Identify(Source, arguments, Identity, {});
}

TRawEnd DevelopRawIsolated(const TIsolatedSource& Source, const TRawDevelopOptions& Options, TRawRowLayout Layout,
                           int Width, int Height, TRawDevelopedImage& Image, const TRawWatch& Watch,
                           std::chrono::milliseconds Limit) {
  const size_t pixel_bytes = PixelBytes(Layout);
  const int64_t identified = int64_t(Width) * Height;
  for (int attempt = 0;; ++attempt) {
    TRawEnd end;
    if (Width <= 0 || Height <= 0) {
      end.Why = "the decoders delivered no image";
      return end;
    }
    const size_t row_bytes = size_t(Width) * pixel_bytes;
    auto memory = std::make_unique<TSharedMemory>(row_bytes * size_t(Height));
    if (!memory->Data()) {
      end.NoMemory = true;
      end.Why = "there is not enough memory for the image";
      return end;
    }
    // The child spends most of its time decoding before it writes a row: the pages are made
    // present meanwhile, on another core, instead of at the child's first write of each.
    memory->PopulateAhead();
    TDevelopReport report;
    bool resized = false;
    end = RunRaw(kDevelop, Source, TDevelopArguments{Source.Span(), Options, Layout, Width, Height}, report,
                 memory->Descriptor(), Watch, Limit, {}, &resized);
    if (end.Ok) {
      Image.Memory = std::move(memory);
      Image.Width = Width;
      Image.Height = Height;
      Image.RowBytes = row_bytes;
      return end;
    }
    if (!resized) return end;
    // Another size than identified (pixel aspect, Fuji's layout): once more at that size,
    // which may stretch the image, never blow it up.
    const int64_t developed = int64_t(report.width) * report.height;
    if (attempt > 0 || report.width <= 0 || report.height <= 0 || developed > 4 * identified + (int64_t(1) << 20)) {
      end.Why = "the decoders developed an image of another size than they identified";
      return end;
    }
    Width = report.width;
    Height = report.height;
  }
}

TRawEnd ReadRawPreviewIsolated(const TIsolatedSource& Source, size_t MaxBytes, TRawPreview& Preview,
                               const TRawWatch& Watch) {
  Preview.Data.clear();
  const auto received = [&](const Byte* data, size_t size) {
    if (Preview.Data.size() + size <= MaxBytes) Preview.Data.insert(Preview.Data.end(), data, data + size);
  };
  TPreviewReport report;
  TRawEnd end =
      RunRaw(kPreview, Source, TPreviewArguments{Source.Span(), uint64_t(MaxBytes)}, report, -1, Watch, kOpenLimit, received);
  if (end.Ok && Preview.Data.size() != size_t(report.bytes)) {
    end.Ok = false;
    end.Why = "the file is damaged (the decoder's preview arrived incomplete)";
  }
  if (!end.Ok) {
    Preview.Data.clear();
    return end;
  }
  Preview.Format = report.format;
  Preview.Width = report.width;
  Preview.Height = report.height;
  Preview.Colors = report.colors;
  return end;
}

std::chrono::milliseconds RawDecodeTimeLimit(int64_t Pixels) {
  if (const int32_t test = g_test_limit.load()) return std::chrono::milliseconds(test);
  return std::chrono::milliseconds(kBaseMs + std::max<int64_t>(Pixels, 0) / kPixelsPerMs);
}

void SetCameraRawTimeLimitForTesting(int32_t Milliseconds) { g_test_limit.store(std::max<int32_t>(Milliseconds, 0)); }
