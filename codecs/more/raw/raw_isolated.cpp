#include "codecs/more/raw/raw_isolated.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "codecs/common/decode_budget.h"

namespace {

// The child's answers besides 0. A child that a sanitizer ends answers 1, so these start
// above it.
constexpr int kRefused = 3;  // with a reason of its own
constexpr int kUnknown = 4;  // the decoders identified nothing
constexpr int kResize = 5;   // the developed image is of another size than the block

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

// The decoders on the input, in the child: 0, or kUnknown when they identify nothing.
struct TChildDecoders {
  std::unique_ptr<LibRaw_abstract_datastream> input;
  std::unique_ptr<TRawDecoders> decoders;

  int Open(const TRawInput& make_input) {
    decoders = std::make_unique<TRawDecoders>();
    input = make_input(*decoders);
    if (!input || decoders->open_datastream(input.get()) != LIBRAW_SUCCESS) return kUnknown;
    return 0;
  }
  ~TChildDecoders() { decoders.reset(); }  // before the input they read
};

// Runs work in a child with a report of type Report shared, and turns its end into the
// caller's; resized tells that the child answered kResize.
template <typename Report>
TRawEnd RunRaw(const std::function<int(Report&, TIsolatedChild&)>& work, Report& out, const TRawWatch& Watch,
               std::chrono::milliseconds limit, const std::function<void(const Byte*, size_t)>& received = {},
               bool* resized = nullptr) {
  TRawEnd end;
  TSharedMemory shared(sizeof(Report));
  if (!shared.Data()) {
    end.Why = "the decoder cannot be started (out of memory)";
    return end;
  }
  Report* report = new (shared.Data()) Report();
  TIsolatedWatch watch;
  watch.limit = limit;
  watch.cancelled = Watch.Cancelled;
  if (Watch.Progress) watch.progress = [&](Int64 done) { Watch.Progress(int(done)); };
  watch.received = received;
  const TIsolatedResult r = RunIsolated([&](TIsolatedChild& child) { return work(*report, child); }, watch);
  out = *report;
  if (resized) *resized = r.end == TIsolatedEnd::kFailed && r.code == kResize;
  end.Ok = r.end == TIsolatedEnd::kDone;
  end.Cancelled = r.end == TIsolatedEnd::kCancelled;
  end.Unknown = r.end == TIsolatedEnd::kFailed && r.code == kUnknown;
  if (end.Unknown) end.Why = "the file is no camera RAW file the decoders know";
  else end.Why = IsolatedEndReason(r, kDamaged, limit, kRefused, report->why);
  return end;
}

struct TIdentityReport {
  int width = 0, height = 0, raw_width = 0, raw_height = 0, sensor_width = 0, sensor_height = 0;
  char camera[256] = {};
  TIsolatedWhy why;
};

struct TDevelopReport {
  int width = 0, height = 0;
  TIsolatedWhy why;
};

struct TPreviewReport {
  int format = 0, width = 0, height = 0, colors = 0;
  int64_t bytes = 0;
  TIsolatedWhy why;
};

size_t PixelBytes(TRawRowLayout layout) {
  return layout == TRawRowLayout::kBgr8 || layout == TRawRowLayout::kRgb8 ? 3 : 6;
}

}  // namespace

bool RawIdentityFitsFile(const TRawIdentity& Identity, int64_t FileBytes) {
  const int64_t sensor = int64_t(Identity.SensorWidth) * Identity.SensorHeight;
  const int64_t decoded = int64_t(Identity.RawWidth) * Identity.RawHeight * 2 + sensor * 8;
  return FitsDecodeBudget(decoded, FileBytes, kRawExpansion);
}

TRawEnd IdentifyRawIsolated(const TRawInput& Input, const TRawDevelopOptions& Options, TRawIdentity& Identity,
                            const TRawWatch& Watch) {
  const std::function<int(TIdentityReport&, TIsolatedChild&)> work = [&](TIdentityReport& report, TIsolatedChild&) {
    TChildDecoders child;
    if (const int code = child.Open(Input)) return code;
    RawOutputSize(*child.decoders, Options, report.width, report.height);
    const libraw_image_sizes_t& s = child.decoders->imgdata.sizes;
    report.raw_width = s.raw_width;
    report.raw_height = s.raw_height;
    report.sensor_width = s.width;
    report.sensor_height = s.height;
    const std::string camera = RawCameraName(*child.decoders);
    std::memcpy(report.camera, camera.data(), std::min(camera.size(), sizeof report.camera - 1));
    return 0;
  };
  TIdentityReport report;
  TRawEnd end = RunRaw(work, report, Watch, kOpenLimit);
  if (!end.Ok) return end;
  Identity.Width = report.width;
  Identity.Height = report.height;
  Identity.RawWidth = report.raw_width;
  Identity.RawHeight = report.raw_height;
  Identity.SensorWidth = report.sensor_width;
  Identity.SensorHeight = report.sensor_height;
  Identity.Camera.assign(report.camera, strnlen(report.camera, sizeof report.camera));
  return end;
}

TRawEnd DevelopRawIsolated(const TRawInput& Input, const TRawDevelopOptions& Options, TRawRowLayout Layout, int Width,
                           int Height, TRawDevelopedImage& Image, const TRawWatch& Watch,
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
    Byte* const block = memory->Data();
    const int width = Width, height = Height;
    const std::function<int(TDevelopReport&, TIsolatedChild&)> work = [&](TDevelopReport& report,
                                                                          TIsolatedChild& child) {
      // While the decoders work, the block's pages are mapped into the child too.
      memory->PopulateInChild();
      TChildDecoders decoders;
      if (const int code = decoders.Open(Input)) return code;
      const std::string error = DevelopRaw(
          *decoders.decoders, Options, Layout,
          [&](int w, int h, int y) -> uint8_t* {
            if (y == 0) {
              report.width = w;
              report.height = h;
            }
            if (w != width || h != height) return nullptr;
            return block + size_t(y) * row_bytes;
          },
          [&](int percent) {
            if (percent >= 0) child.done.store(percent);
            return true;
          });
      // Asked for its first row at another size than the block's: nothing was written.
      if (report.width > 0 && (report.width != width || report.height != height)) return kResize;
      if (!error.empty()) {
        report.why.Set(error);
        return kRefused;
      }
      return 0;
    };
    TDevelopReport report;
    bool resized = false;
    end = RunRaw(work, report, Watch, Limit, {}, &resized);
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

TRawEnd ReadRawPreviewIsolated(const TRawInput& Input, size_t MaxBytes, TRawPreview& Preview,
                               const TRawWatch& Watch) {
  const std::function<int(TPreviewReport&, TIsolatedChild&)> work = [&](TPreviewReport& report,
                                                                        TIsolatedChild& child) {
    TChildDecoders decoders;
    if (const int code = decoders.Open(Input)) return code;
    const int rc = decoders.decoders->unpack_thumb();
    const libraw_thumbnail_t& t = decoders.decoders->imgdata.thumbnail;
    if (rc != LIBRAW_SUCCESS || !t.thumb || t.tlength <= 0) {
      report.why.Set("the file carries no preview");
      return kRefused;
    }
    if (size_t(t.tlength) > MaxBytes) {
      report.why.Set("the file's preview is larger than the file can hold");
      return kRefused;
    }
    report.format = t.tformat;
    report.width = t.twidth;
    report.height = t.theight;
    report.colors = t.tcolors;
    report.bytes = t.tlength;
    if (!child.Send(t.thumb, size_t(t.tlength))) {
      report.why.Set("the decoder's preview cannot be handed over");
      return kRefused;
    }
    return 0;
  };
  Preview.Data.clear();
  const auto received = [&](const Byte* data, size_t size) {
    if (Preview.Data.size() + size <= MaxBytes) Preview.Data.insert(Preview.Data.end(), data, data + size);
  };
  TPreviewReport report;
  TRawEnd end = RunRaw(work, report, Watch, kOpenLimit, received);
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
