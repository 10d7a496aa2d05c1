#include "codecs/more/hdphoto/hdphoto_isolated.h"

#include "codecs/more/hdphoto/hdphoto.h"
#include "codecs/more/hdphoto/hdphoto_decoder.h"

namespace {

// Rows the library decodes per call: a whole number of its 16-row macroblock rows, so the
// progress moves and a cancel is seen while a large image decodes.
constexpr int kBandRows = 128;

// The child's answer when it refused the file with a reason of its own. A child that a
// sanitizer ends answers 1, so this is another number.
constexpr int kRefused = 3;

// The library decodes a 12-megapixel photo in about a second on a loaded machine (child
// process included); its limit is then 17 seconds.
constexpr Int64 kBaseMs = 5000;
constexpr Int64 kPixelsPerMs = 1000;
// Opening a frame parses its headers alone, in some milliseconds.
constexpr std::chrono::milliseconds kOpenLimit{10000};

// Set by tests: the limit of every decoding of pixels, in milliseconds; 0 for none.
std::atomic<Integer> g_test_limit{0};

// What the child leaves in the memory shared with it.
struct TChildReport {
  THdpFrameInfo info;
  TIsolatedWhy why;
};

void Refuse(TChildReport& report, const std::string& why) { report.why.Set(why); }

// The child's side: false after Refuse.
using TChildWork = std::function<bool(TJxrStream& bridge, TChildReport& report, TIsolatedChild& child)>;

// Runs work in a child over the source and turns its end into the reader's: what the child
// left in info, or the reason in progress. part names what a crash or a hang is blamed on;
// units is what the child counts in done, 0 for no progress; received takes what it sends.
bool RunInChild(TIsolatedSource& source, const TChildWork& work, const char* part, Int64 units,
                std::chrono::milliseconds limit, TProgressRec& progress, THdpFrameInfo* info,
                const std::function<void(const Byte*, size_t)>& received = {}) {
  TStream* stream = source.Stream();
  if (!stream) {
    FailHdPhoto(progress, "the file cannot be read into memory");
    return false;
  }
  TSharedMemory shared(sizeof(TChildReport));
  if (!shared.Data()) {
    FailHdPhoto(progress, "the decoder cannot be started (out of memory)");
    return false;
  }
  TChildReport* report = new (shared.Data()) TChildReport();
  TRowProgress rows(progress, units);
  TIsolatedWatch watch;
  watch.limit = limit;
  watch.cancelled = [&] { return progress.Aborted(); };
  if (units > 0) watch.progress = [&](Int64 done) { rows.Done(done); };
  watch.received = received;
  const TIsolatedResult r = RunIsolated(
      [&](TIsolatedChild& child) {
        TJxrStream bridge(*stream);
        return work(bridge, *report, child) ? 0 : kRefused;
      },
      watch);
  // A plain file's offset, which the child moved.
  source.Stream();
  if (r.end == TIsolatedEnd::kDone) {
    if (info) *info = report->info;
    return true;
  }
  if (r.end != TIsolatedEnd::kCancelled) FailHdPhoto(progress, IsolatedEndReason(r, part, limit, kRefused, report->why));
  return false;
}

}  // namespace

bool ReadHdpFrameInfo(TIsolatedSource& source, Integer index, THdpFrameInfo& info, TProgressRec& progress) {
  auto work = [index](TJxrStream& bridge, TChildReport& report, TIsolatedChild&) {
    THdpFrame frame;
    std::string why;
    if (!OpenHdpFrame(bridge, index, frame, why)) {
      Refuse(report, why);
      return false;
    }
    report.info = THdpFrameInfo{frame.frames, frame.width, frame.height, frame.stored, frame.res_x, frame.res_y};
    return true;
  };
  return RunInChild(source, work, "the header", 0, kOpenLimit, progress, &info);
}

bool DecodeHdpRows(TIsolatedSource& source, const THdpRowsJob& job, const std::function<void(const Byte*, size_t)>& received,
                   TProgressRec& progress, std::chrono::milliseconds limit) {
  auto work = [&job](TJxrStream& bridge, TChildReport& report, TIsolatedChild& child) {
    THdpFrame frame;
    std::string why;
    if (!OpenHdpFrame(bridge, job.index, frame, why)) {
      Refuse(report, why);
      return false;
    }
    if (frame.width != job.frame_width || frame.height != job.frame_height) {
      Refuse(report, "the file changed while it was read");
      return false;
    }
    PKImageDecode* decoder = frame.decoder.get();
    // The whole frame, at full or reduced resolution: the library takes both from these.
    decoder->WMP.wmiI.cROILeftX = 0;
    decoder->WMP.wmiI.cROITopY = 0;
    decoder->WMP.wmiI.cROIWidth = size_t(frame.width);
    decoder->WMP.wmiI.cROIHeight = size_t(frame.height);
    decoder->WMP.wmiI.cThumbnailWidth = size_t(job.width);
    decoder->WMP.wmiI.cThumbnailHeight = size_t(job.height);
    decoder->WMP.wmiI.bSkipFlexbits = FALSE;
    // Alpha is decoded only when asked for, whether the file keeps it in a plane of its own
    // or among the colours.
    decoder->WMP.wmiSCP.uAlphaMode = job.alpha ? 2 : 0;
    TJxrConverter converter;
    if (job.convert) {
      PKFormatConverter* raw = nullptr;
      ERR err = PKCodecFactory_CreateFormatConverter(&raw);
      if (Failed(err)) {
        Refuse(report, JxrStepFailure("the pixel format converter cannot be created", err));
        return false;
      }
      converter.reset(raw);
      err = raw->Initialize(raw, decoder, nullptr, job.format);
      if (Failed(err)) {
        Refuse(report, JxrStepFailure("the pixel format cannot be converted", err));
        return false;
      }
    }
    // A reduced decode is made in one call: the library's bands are of the full image.
    const bool reduced = job.width != frame.width || job.height != frame.height;
    const int band = reduced ? job.height : kBandRows;
    // The library's rows go to the reader a band at a time, from memory of the child's own.
    std::vector<Byte> rows(job.row_bytes * size_t(std::min(band, job.height)));
    for (int y = 0; y < job.height; y += band) {
      const int n = std::min(band, job.height - y);
      const PKRect rect{0, y, job.width, n};
      const ERR err = converter ? converter->Copy(converter.get(), &rect, rows.data(), U32(job.row_bytes))
                                : decoder->Copy(decoder, &rect, rows.data(), U32(job.row_bytes));
      if (Failed(err)) {
        Refuse(report, JxrStepFailure("the image data cannot be decoded", err));
        return false;
      }
      if (!child.Send(rows.data(), job.row_bytes * size_t(n))) {
        Refuse(report, "the decoder's rows cannot be handed over");
        return false;
      }
      child.done.store(y + n);
    }
    return true;
  };
  return RunInChild(source, work, "the image data", job.height, limit, progress, nullptr, received);
}

std::chrono::milliseconds HdpDecodeTimeLimit(Int64 pixels) {
  if (const Integer test = g_test_limit.load()) return std::chrono::milliseconds(test);
  return std::chrono::milliseconds(kBaseMs + std::max<Int64>(pixels, 0) / kPixelsPerMs);
}

void SetHdPhotoTimeLimitForTesting(Integer Milliseconds) { g_test_limit.store(std::max<Integer>(Milliseconds, 0)); }
