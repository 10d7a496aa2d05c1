#include "codecs/photo/jpeg/jpeg_banded_rows.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <atomic>
#include <thread>
#include <vector>

#include "codecs/photo/jpeg/jpeg_error.h"
#include "codecs/photo/jpeg/jpeg_progress.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/row_parallel.h"

namespace {

std::atomic<int> g_decodes{0};
std::atomic<int> g_forced_bands{-1};
std::atomic<Integer> g_banded_decodes{0};

// Below this many output pixels a decode is over before the bands would pay for themselves.
constexpr Int64 kMinPixels = Int64(1) << 20;
// Each band gets at least this many rows of MCUs, so that skipping does not dominate.
constexpr int kMinUnitsPerBand = 4;
// Past this many bands the last band's Huffman pass is nearly all that is left, and more
// bands only add skipping (measured on a 24-megapixel photo: 2 bands 0.78 of one decode's
// time, 4 bands 0.71, 6 bands 0.95).
constexpr int kMaxBands = 4;
constexpr int kRowsPerCall = 16;

// The processors this process may run on (a pinned process has fewer than the machine).
int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// The threads running or ready to run on the machine right now, this one included. Bands
// that find no idle processor only add their skipping to a machine that is busy already.
int RunnableThreads() {
  std::FILE* stat = std::fopen("/proc/stat", "re");
  if (!stat) return 1;
  char line[256];
  int running = 1;
  while (std::fgets(line, sizeof(line), stat))
    if (std::sscanf(line, "procs_running %d", &running) == 1) break;
  std::fclose(stat);
  return std::max(1, running);
}

// Output rows per row of MCUs: bands start on such a row, so no band decodes a row of
// blocks that another decodes too.
int RowsPerUnit(const jpeg_decompress_struct& info) {
  return std::max(1, info.max_v_samp_factor * info.min_DCT_scaled_size);
}

int BandsFor() {
  const int forced = g_forced_bands.load();
  if (forced >= 0) return forced;
  return std::clamp(UsableProcessors() - (RunnableThreads() - 1), 1, kMaxBands);
}

// Where band k of n starts, as a share of the image. A band pays for skipping everything
// above it (the entropy decoding, about this share of a whole decode of a detailed photo)
// before it decodes its own rows, so later bands get fewer rows and all of them end at
// about the same time.
constexpr double kSkipShare = 0.6;
double BandStart(int k, int n) {
  return (1 - std::pow(1 - kSkipShare, k)) / (1 - std::pow(1 - kSkipShare, n));
}

// What the bands share: the data, the target, and how far they got.
struct TBands {
  const jpeg_decompress_struct* main;
  const Byte* data;
  size_t size;
  const TJpegRowTarget* target;
  TProgressRec* progress;
  std::thread::id caller;
  TJpegProgress* steps;
  std::atomic<Integer> rows_done{0};
  std::atomic<bool> failed{false};
  std::atomic<size_t> consumed{0};
  Integer reported = 0;  // by the caller's thread only
};

// One decompression reading the shared data; destroyed however the band ends.
struct TBandDecoder {
  explicit TBandDecoder(TProgressRec& own) { info.err = SetupJpegErrorManager(errors, own); }
  ~TBandDecoder() {
    if (created) jpeg_destroy_decompress(&info);
  }
  jpeg_decompress_struct info{};
  TJpegErrorManager errors;
  bool created = false;
};

// Adds what every band has done to the caller's progress; only on the caller's thread, which
// is the one the progress callback expects.
void ReportFromCaller(TBands& b) {
  if (std::this_thread::get_id() != b.caller) return;
  const Integer done = b.rows_done.load();
  if (done > b.reported) {
    b.steps->Add(done - b.reported);
    b.reported = done;
  }
  if (b.progress->Aborted()) b.failed = true;
}

// Decodes output rows [first, last) of the image. Any warning or error marks the whole run
// failed: the ordinary decode then reports it in its own words.
void DecodeBand(TBands& b, Integer first, Integer last, bool is_last) {
  TAbortFlag own_abort{false};
  TProgressRec own;
  own.Aborting = &own_abort;
  TBandDecoder d(own);
  jpeg_decompress_struct& info = d.info;
  const jpeg_decompress_struct& main = *b.main;
  TPxBitmap& bitmap = *b.target->Bitmap;
  try {
    JpegGuarded(d.errors, [&] { jpeg_create_decompress(&info); });
    d.created = true;
    JpegGuarded(d.errors, [&] {
      jpeg_mem_src(&info, b.data, static_cast<unsigned long>(b.size));
      jpeg_read_header(&info, TRUE);
    });
    info.out_color_space = main.out_color_space;
    info.dct_method = main.dct_method;
    info.scale_num = main.scale_num;
    info.scale_denom = main.scale_denom;
    JpegGuarded(d.errors, [&] { jpeg_start_decompress(&info); });
    if (info.output_width != main.output_width || info.output_height != main.output_height ||
        info.output_components != main.output_components) {
      b.failed = true;
      return;
    }
    if (first > 0 &&
        JpegGuarded(d.errors, [&] { return jpeg_skip_scanlines(&info, JDIMENSION(first)); }) != JDIMENSION(first)) {
      b.failed = true;
      return;
    }
    JSAMPROW lines[kRowsPerCall];
    Integer row = first;
    while (row < last && !b.failed.load(std::memory_order_relaxed)) {
      const int want = int(std::min<Integer>(kRowsPerCall, last - row));
      for (int i = 0; i < want; ++i) lines[i] = bitmap.GetScanLine(row + i);
      const Integer got =
          Integer(JpegGuarded(d.errors, [&] { return jpeg_read_scanlines(&info, lines, JDIMENSION(want)); }));
      if (got <= 0) break;
      row += got;
      b.rows_done += got;
      ReportFromCaller(b);
    }
    if (row < last || d.errors.pub.num_warnings > 0) {
      b.failed = true;
      return;
    }
    if (is_last) {
      JpegGuarded(d.errors, [&] { jpeg_finish_decompress(&info); });
      if (d.errors.pub.num_warnings > 0) {
        b.failed = true;
        return;
      }
      b.consumed = b.size - info.src->bytes_in_buffer;
    }
  } catch (const EPxJpegException&) {
    b.failed = true;
  }
}

}  // namespace

TJpegDecodeCount::TJpegDecodeCount() : alone_(g_decodes.fetch_add(1) == 0) {}

TJpegDecodeCount::~TJpegDecodeCount() { g_decodes.fetch_sub(1); }

void SetJpegDecodeBands(int Bands) { g_forced_bands = Bands; }

Integer JpegBandedDecodes() { return g_banded_decodes.load(); }

int JpegBandsFor(const jpeg_decompress_struct& Main, const TJpegRowTarget& Target, Integer MaxRows, bool Alone) {
  const bool forced = g_forced_bands.load() > 0;
  if (g_forced_bands.load() == 0 || (!Alone && !forced)) return 0;
  if (Main.progressive_mode || Main.arith_code || Main.buffered_image || Main.quantize_colors) return 0;
  if (MaxRows < Integer(Main.output_height) || !Target.Bitmap) return 0;
  // Only rows that go into the container as the library gives them: converted rows keep the
  // ordinary road and its single converter.
  const TPxPixelFormat format = Target.Bitmap->PixelFormat();
  const bool in_place = (format == px8g && Target.Rows == JCS_GRAYSCALE) ||
                        (format == px24RGB && ((Target.Rows == JCS_EXT_BGR && !Target.ColorManaged) ||
                                               Target.Rows == JCS_YCbCr)) ||
                        (format == pxCMYK && Target.Rows == JCS_CMYK);
  if (!in_place) return 0;
  const int units = int((Main.output_height + RowsPerUnit(Main) - 1) / RowsPerUnit(Main));
  if (!forced && Int64(Main.output_width) * Int64(Main.output_height) < kMinPixels) return 0;
  const int bands = std::min(BandsFor(), units / kMinUnitsPerBand);
  return bands >= 2 ? bands : 0;
}

bool ReadJpegRowsInBands(const jpeg_decompress_struct& Main, const Byte* Data, size_t Size,
                         const TJpegRowTarget& Target, int Bands, TProgressRec& Progress, size_t& Consumed) {
  const Integer height = Integer(Main.output_height);
  const int per_unit = RowsPerUnit(Main);
  const int units = int((height + per_unit - 1) / per_unit);
  TJpegProgress steps(Progress, height);
  TBands b;
  b.main = &Main;
  b.data = Data;
  b.size = Size;
  b.target = &Target;
  b.progress = &Progress;
  b.caller = std::this_thread::get_id();
  b.steps = &steps;
  const int bands = Bands;
  std::vector<int> starts(size_t(bands) + 1);
  // Every band keeps at least one row of MCUs: the last one reads the image to its end.
  for (int k = 0; k <= bands; ++k)
    starts[size_t(k)] = std::clamp(int(std::lround(BandStart(k, bands) * units)), k == 0 ? 0 : starts[size_t(k) - 1] + 1,
                                   units - (bands - k));
  PxForRowBands(
      bands, bands,
      [&](int first_band, int count) {
        for (int k = first_band; k < first_band + count; ++k) {
          const Integer first = Integer(starts[size_t(k)]) * per_unit;
          const Integer last = std::min<Integer>(height, Integer(starts[size_t(k) + 1]) * per_unit);
          if (last > first) DecodeBand(b, first, last, k == bands - 1);
        }
      },
      1);
  ReportFromCaller(b);
  if (b.failed || b.rows_done.load() != height || b.consumed.load() == 0) {
    // The ordinary decode starts its percentages again from nothing.
    Progress.val = 0;
    return false;
  }
  Consumed = b.consumed;
  ++g_banded_decodes;
  return true;
}
