// What the I/O object adds around a codec: a load through the registry path against the
// bare reader call, a save through the file protocol, a round trip through a worker of the
// asynchronous mode, and the square-pixel stretch after a load.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imageio/io/dpi_fixups.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "imagebase/registry/registry.h"
#include "platform/core/stream.h"

namespace {

// Measures the I/O object with a format so simple that decoding is little more than copying rows.
// ReadRows is timed directly and again through TPxImageIO on identical bytes from Encode, so the
// difference between the two is the cost of the object. RegisterRows must run before anything
// refers to this type number or its extension; the direct call does without it.
constexpr Integer kRowsType = ftFirstPlugin + 901;

// A minimal format: width and height as 32-bit numbers, then 24-bit rows; progress per row.
void ReadRows(TStream& S, TPxBitmap& B, TIOParamsVals& P, TProgressRec& R, Boolean) {
  Integer size[2];
  // The order of the tests matters: the dimensions are used only once all 8 header bytes have
  // arrived.
  if (S.Read(size, sizeof size) != sizeof size || !B.Allocate(size[0], size[1], px24RGB)) return R.Abort();
  P.fWidth = size[0];
  P.fHeight = size[1];
  // Percent per row, used below to report only when the rounded value changes. With 2048 rows that
  // makes 101 reports, 0 to 100; with 16 rows each step is 6.25, so every row reports.
  R.per1 = 100.0 / size[1];
  Integer last = -1;
  for (int y = 0; y < size[1] && !R.Aborted(); ++y) {
    if (S.Read(B.GetScanLine(y), Int64(size[0]) * 3) != Int64(size[0]) * 3) return R.Abort();
    const Integer per = Integer(Round((y + 1) * R.per1));
    if (per != last) R.Report(last = per);
  }
}

// Writes the layout ReadRows expects: an 8-byte header, then exactly width * 3 bytes per row with
// no padding. The first failed write ends the save.
void WriteRows(TStream& S, TPxBitmap& B, TIOParamsVals&, TProgressRec& R) {
  const Integer size[2] = {B.Width(), B.Height()};
  if (!SafeStreamWrite(S, R, size, sizeof size)) return;
  for (int y = 0; y < B.Height(); ++y)
    if (!SafeStreamWrite(S, R, B.GetScanLine(y), Int64(B.Width()) * 3)) return;
}

void RegisterRows() {
  // Several benchmarks call this, and the library may run each of them more than once, so a second
  // registration is avoided here.
  if (FindFormatByType(kRowsType)) return;
  auto info = std::make_unique<TPxFileFormatInfo>();
  info->FileType = kRowsType;
  info->FullName = "Benchmark rows";
  info->Extensions = "bwrows";
  info->ReadFunction = ReadRows;
  info->WriteFunction = WriteRows;
  RegisterFileFormat(std::move(info));
}

// The header is copied in the machine's own byte order, just as ReadRows reads it back. A 16 x 16
// image takes 8 + 768 = 776 bytes.
std::vector<uint8_t> Encode(int w, int h) {
  std::vector<uint8_t> out(8 + size_t(w) * h * 3);
  const Integer size[2] = {w, h};
  std::memcpy(out.data(), size, 8);
  for (size_t i = 8; i < out.size(); ++i) out[i] = uint8_t(i * 31);
  return out;
}

void BM_BareReader(benchmark::State& state) {
  const int side = int(state.range(0));
  const auto bytes = Encode(side, side);
  TIOParamsVals params;
  TPxBitmap bitmap;
  TAbortFlag aborting{false};
  for (auto _ : state) {
    TPxMemStream stream(bytes.data(), Int64(bytes.size()));
    TProgressRec rec;
    rec.Aborting = &aborting;
    ReadRows(stream, bitmap, params, rec, false);
    benchmark::DoNotOptimize(bitmap.Bits());
  }
  state.SetBytesProcessed(state.iterations() * Int64(bytes.size()));
}
// The same sides are used for BM_LoadThroughObject. Fixed overhead shows at 16, while at 2048 the
// 12 MB of row data dominates.
BENCHMARK(BM_BareReader)->Arg(16)->Arg(256)->Arg(2048);

void BM_LoadThroughObject(benchmark::State& state) {
  RegisterRows();
  const int side = int(state.range(0));
  const auto bytes = Encode(side, side);
  TPxImageIO io;
  io.OnProgress = [](void*, Integer per) { benchmark::DoNotOptimize(per); };
  for (auto _ : state) {
    TPxMemStream stream(bytes.data(), Int64(bytes.size()));
    io.LoadFromStreamFormat(stream, kRowsType);
    if (io.Aborting()) state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(state.iterations() * Int64(bytes.size()));
}
BENCHMARK(BM_LoadThroughObject)->Arg(16)->Arg(256)->Arg(2048);

void BM_SaveFileThroughObject(benchmark::State& state) {
  RegisterRows();
  const int side = int(state.range(0));
  // SaveToFile receives nothing but this path, so the extension has to match the registered one.
  // The process id keeps simultaneous runs apart.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("bw-io-bench-" + std::to_string(::getpid()) + ".bwrows")).string();
  TPxImageIO io;
  io.PxBitmap()->Allocate(side, side, px24RGB);
  for (auto _ : state) {
    io.SaveToFile(path);
    if (io.Aborting()) state.SkipWithError("save failed");
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(state.iterations() * Int64(side) * side * 3);
}
BENCHMARK(BM_SaveFileThroughObject)->Arg(256)->Arg(2048);

// Deferral, a worker's run with messages to nobody, and the wait for its end.
void BM_DeferredLoadRoundTrip(benchmark::State& state) {
  RegisterRows();
  const auto bytes = Encode(16, 16);
  // Declared before io, so the attached bitmap is destroyed after the object that refers to it.
  TPxBitmap target;
  TPxImageIO io;
  io.SetAttachedPxBitmap(&target);
  io.SetAsyncMode(true);
  for (auto _ : state) {
    io.LoadFromBuffer(bytes.data(), Integer(bytes.size()), kRowsType);
    // Waiting inside the loop makes each iteration one complete load and keeps loads from
    // overlapping on the target.
    io.WaitThreads(false);
  }
}
// The load runs on a worker, whose time the calling thread's CPU clock would miss, hence wall
// time.
BENCHMARK(BM_DeferredLoadRoundTrip)->UseRealTime();

// Doubles the height, from 2000 x 1000 to 2000 x 2000, once with the function's flag off and once
// with it on.
void BM_SquarePixels(benchmark::State& state) {
  TPxBitmap source(2000, 1000, px24RGB);
  TPxBitmap out;
  for (auto _ : state) {
    StretchToSquarePixels(source, 2000, 2000, state.range(0) != 0, out);
    benchmark::DoNotOptimize(out.Bits());
  }
}
BENCHMARK(BM_SquarePixels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
