// Cost of the parameters object on the thumbnail path (one object per file) and of the
// name lookup that plug-ins go through for every field.
#include <benchmark/benchmark.h>

#include "imagebase/params/params.h"
#include "imagebase/params/params_name_table.h"

namespace {

// Names early, in the middle and at the end of the table: a constant-time lookup costs the
// same for each.
const char* const kNames[] = {"FILENAME", "JPEG_QUALITY", "EXIF_GPSDESTDISTANCE", "XMP_INFO",
                              "NO_SUCH_NAME"};

void BM_GetProperty(benchmark::State& state) {
  TIOParamsVals p;
  const char* name = kNames[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(p.GetProperty(name));
  state.SetLabel(name);
}
BENCHMARK(BM_GetProperty)->DenseRange(0, 4);

// The lookup alone, without turning a value into text (a decimal costs more to write than a
// whole number, which would hide the lookup's share).
void BM_FindParamsName(benchmark::State& state) {
  const char* name = kNames[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(FindParamsName(name));
  state.SetLabel(name);
}
BENCHMARK(BM_FindParamsName)->DenseRange(0, 4);

void BM_SetProperty(benchmark::State& state) {
  TIOParamsVals p;
  for (auto _ : state) p.SetProperty("EXIF_FNUMBER", "2,8");
  benchmark::DoNotOptimize(p.EXIF_FNumber());
}
BENCHMARK(BM_SetProperty);

void BM_Construct(benchmark::State& state) {
  for (auto _ : state) {
    TIOParamsVals p;
    benchmark::DoNotOptimize(&p);
  }
}
BENCHMARK(BM_Construct);

void BM_Assign(benchmark::State& state) {
  TIOParamsVals source, dest;
  source.SetEXIF_FNumber(2.8);
  source.SetEXIF_Make("Camera");
  source.IPTC_Info().AddStringItem(2, 25, "keyword");
  for (auto _ : state) {
    dest.Assign(source);
    benchmark::DoNotOptimize(&dest);
  }
}
BENCHMARK(BM_Assign);

}  // namespace
