// How fast decoders can pull bytes through the buffered reader and the bounds-checked
// reader, against a plain copy out of memory.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/stream.h"
#include "platform/core/stream_reader.h"

namespace {

const std::vector<Byte>& Data() {
  static const std::vector<Byte> data = [] {
    std::vector<Byte> d(8 << 20);
    for (size_t i = 0; i < d.size(); ++i) d[i] = Byte(i * 31);
    return d;
  }();
  return data;
}

void BM_BufferedReadByte(benchmark::State& state) {
  const auto& data = Data();
  for (auto _ : state) {
    TPxMemStream src(data.data(), Int64(data.size()));
    TPxBufferedReadStream b(src, int(state.range(0)));
    unsigned sum = 0;
    Byte byte;
    while (b.ReadByte(byte)) sum += byte;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_BufferedReadByte)->Arg(8192)->Arg(65536);

// One byte per Read call through the stream interface, as code written against TStream does.
void BM_BufferedVirtualRead1(benchmark::State& state) {
  const auto& data = Data();
  for (auto _ : state) {
    TPxMemStream src(data.data(), Int64(data.size()));
    TPxBufferedReadStream b(src, 8192);
    TStream* s = &b;
    benchmark::DoNotOptimize(s);  // keeps the compiler from seeing the concrete type
    unsigned sum = 0;
    Byte byte;
    while (s->Read(&byte, 1) == 1) sum += byte;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_BufferedVirtualRead1);

void BM_ReaderU16BE(benchmark::State& state) {
  const auto& data = Data();
  for (auto _ : state) {
    TPxMemStream src(data.data(), Int64(data.size()));
    TPxBufferedReadStream b(src, 8192);
    TStreamReader r(b);
    unsigned sum = 0;
    uint16_t v;
    while (r.U16BE(v)) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_ReaderU16BE);

void BM_PlainByteLoop(benchmark::State& state) {
  const auto& data = Data();
  for (auto _ : state) {
    unsigned sum = 0;
    for (Byte byte : data) {
      benchmark::DoNotOptimize(byte);
      sum += byte;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_PlainByteLoop);

}  // namespace
