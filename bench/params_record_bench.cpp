// Cost of the parameter record per thumbnail (a cache keeps one per file) and of the
// annotation tag of a page: no tool in Debian writes or reads either, so these time ours
// alone.
#include <benchmark/benchmark.h>

#include "imageio/io/params_stream.h"

namespace {

// A photo's parameters as a camera file gives them, with a few annotation marks.
void FillPhoto(TIOParamsVals& p) {
  p.SetEXIF_HasEXIFData(true);
  p.SetEXIF_Make("Maker");
  p.SetEXIF_Model("Model 7");
  p.SetEXIF_DateTime("2012:03:03 14:05:09");
  p.SetEXIF_FNumber(5.6);
  p.SetEXIF_ExposureTime(1.0 / 250);
  p.SetEXIF_GPSLatitudeRef("N");
  p.fEXIF_GPSLatitudeDegrees = 52;
  p.fFileName = "/home/user/Pictures/2012/harbour at dusk.jpg";
  p.fWidth = 4000;
  p.fHeight = 3000;
  p.fXMP_Info = std::string(2000, 'x');
  p.WriteIPTCField(2, 25, "harbour,dusk,boats");
  p.OutputICCProfile().Assign_sRGBProfile();
  for (int i = 0; i < 4; ++i) {
    auto o = std::make_unique<TPxImagingObject>();
    o->attrib.uType = i % 2 ? annFreehandLine : annTypedText;
    o->attrib.lrBounds = TRect{10 * i, 10, 10 * i + 100, 60};
    o->points = {{0, 0}, {20, 30}, {40, 10}, {60, 40}};
    o->text = "A note on the page\r\nsecond line";
    p.ImagingAnnot().AddObject(std::move(o));
  }
}

void BM_ParamsRecordSave(benchmark::State& state) {
  TIOParamsVals p;
  FillPhoto(p);
  for (auto _ : state) {
    TMemoryStream s;
    SaveToStream(p, s);
    benchmark::DoNotOptimize(s.Size());
  }
}
BENCHMARK(BM_ParamsRecordSave);

void BM_ParamsRecordLoad(benchmark::State& state) {
  TIOParamsVals p;
  FillPhoto(p);
  TMemoryStream s;
  SaveToStream(p, s);
  for (auto _ : state) {
    TIOParamsVals loaded;
    s.SetPosition(0);
    LoadFromStream(loaded, s);
    benchmark::DoNotOptimize(loaded.Width());
  }
  state.SetBytesProcessed(Int64(state.iterations()) * s.Size());
}
BENCHMARK(BM_ParamsRecordLoad);

void BM_AnnotationTagRoundTrip(benchmark::State& state) {
  TIOParamsVals p;
  FillPhoto(p);
  const std::vector<Byte> tag = p.ImagingAnnot().SaveToStandardBuffer();
  for (auto _ : state) {
    TPxImagingAnnot annot;
    annot.LoadFromStandardBuffer(tag.data(), Integer(tag.size()));
    benchmark::DoNotOptimize(annot.SaveToStandardBuffer().size());
  }
}
BENCHMARK(BM_AnnotationTagRoundTrip);

}  // namespace
