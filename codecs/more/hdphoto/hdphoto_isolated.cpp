#include "codecs/more/hdphoto/hdphoto_isolated_calls.h"
#include "codecs/common/decoder_helper.h"
#include "codecs/more/hdphoto/hdphoto.h"

using namespace hdphoto_calls;

namespace {

// The library decodes a 12-megapixel photo in about a second on a loaded machine (child
// process included); its limit is then 17 seconds.
constexpr Int64 kBaseMs = 5000;
constexpr Int64 kPixelsPerMs = 1000;
// Opening a frame parses its headers alone, in some milliseconds.
constexpr std::chrono::milliseconds kOpenLimit{10000};

// Set by tests: the limit of every decoding of pixels, in milliseconds; 0 for none.
std::atomic<Integer> g_test_limit{0};

// Runs a call in a child over the source and turns its end into the reader's: what the child
// left in info, or the reason in progress. part names what a crash or a hang is blamed on;
// units is what the child counts in done, 0 for no progress; received takes what it sends.
template <typename Arguments>
bool RunInChild(const TIsolatedSource& source, const char* operation, const Arguments& arguments, const char* part,
                Int64 units, std::chrono::milliseconds limit, TProgressRec& progress, THdpFrameInfo* info,
                const std::function<void(const Byte*, size_t)>& received = {}) {
  if (source.Descriptor() < 0) {
    FailHdPhoto(progress, "the file cannot be read into memory");
    return false;
  }
  TRowProgress rows(progress, units);
  TIsolatedWatch watch;
  watch.limit = limit;
  watch.cancelled = [&] { return progress.Aborted(); };
  if (units > 0) watch.progress = [&](Int64 done) { rows.Done(done); };
  watch.received = received;
  TChildReport report;
  const TIsolatedResult r = RunIsolated(DecoderHelper(), operation, arguments, report, {source.Descriptor()}, watch);
  if (r.end == TIsolatedEnd::kDone) {
    if (info) *info = report.info;
    return true;
  }
  if (r.end != TIsolatedEnd::kCancelled) FailHdPhoto(progress, IsolatedEndReason(r, part, limit, kRefused, report.why));
  return false;
}

}  // namespace

bool ReadHdpFrameInfo(const TIsolatedSource& source, Integer index, THdpFrameInfo& info, TProgressRec& progress) {
  return RunInChild(source, kOpen, TOpenArguments{source.Span(), index}, "the header", 0, kOpenLimit, progress, &info);
}

bool DecodeHdpRows(const TIsolatedSource& source, const THdpRowsJob& job,
                   const std::function<void(const Byte*, size_t)>& received, TProgressRec& progress,
                   std::chrono::milliseconds limit) {
  return RunInChild(source, kDecode, TDecodeArguments{source.Span(), job}, "the image data", job.height, limit, progress,
                    nullptr, received);
}

std::chrono::milliseconds HdpDecodeTimeLimit(Int64 pixels) {
  if (const Integer test = g_test_limit.load()) return std::chrono::milliseconds(test);
  return std::chrono::milliseconds(kBaseMs + std::max<Int64>(pixels, 0) / kPixelsPerMs);
}

void SetHdPhotoTimeLimitForTesting(Integer Milliseconds) { g_test_limit.store(std::max<Integer>(Milliseconds, 0)); }
