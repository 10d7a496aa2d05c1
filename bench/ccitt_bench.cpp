// Speed of the CCITT row coders on a fax-like page (text lines of short runs between white
// margins). Rates are pixels per second. A whole Group 4 page read against libtiff's, in
// turn, is tools/vs_library.cpp.
#include <benchmark/benchmark.h>

#include <vector>

#include "codecs/photo/ccitt/ccitt.h"

namespace {

constexpr int kWidth = 1728, kHeight = 2200;
// The encoders get rows padded to 32 bits, the decoders rows padded to bytes. For 1728 pixels both
// come to 216, but another width could make them differ.
constexpr size_t kEncoderRowBytes = (kWidth + 31) / 32 * 4;
constexpr size_t kRowBytes = (kWidth + 7) / 8;

// Rows of "glyphs": bands of text 24 rows high separated by blank lines, each glyph a few
// black strokes whose positions drift slowly from row to row.
const std::vector<std::vector<Byte>>& Page() {
  static const std::vector<std::vector<Byte>> rows = [] {
    std::vector<std::vector<Byte>> page(kHeight, std::vector<Byte>(kEncoderRowBytes, 0));
    for (int y = 0; y < kHeight; ++y) {
      // Leaves every second band of 24 rows blank, along with the top 100 rows and the bottom 99.
      if ((y / 24) % 2 == 1 || y < 100 || y > kHeight - 100) continue;
      for (int glyph = 0; glyph < 90; ++glyph) {
        const int x0 = 120 + glyph * 16;
        // Depends on the glyph and the band, not on the single row, so strokes line up vertically
        // within a band. The two-dimensional coders profit from that likeness between rows.
        const unsigned h = unsigned(glyph * 2654435761u) ^ unsigned(y / 24 * 40503u);
        for (int stroke = 0; stroke < 3; ++stroke) {
          // The last term shifts a stroke by 0, 1 or 2 pixels down the band. The rightmost pixel
          // possible is 120 + 89 * 16 + 7 + 2 + 2 = 1555, inside the row, so no bounds check is
          // needed.
          const int x = x0 + int((h >> (stroke * 4)) & 7) + (y % 24) / 8;
          for (int k = 0; k < 2 + int((h >> (12 + stroke)) & 1); ++k)
            page[size_t(y)][size_t((x + k) / 8)] |= Byte(0x80 >> ((x + k) % 8));
        }
      }
    }
    return page;
  }();
  return rows;
}

std::vector<Byte> EncodeG4() {
  TMemoryStream out;
  Byte pending = 0;
  Integer bits = 0;
  std::vector<Byte> prev;
  for (const auto& row : Page()) EncodeG4FaxRow(row.data(), kWidth, out, pending, bits, prev, nullptr, 1);
  // pending, bits and prev carry the state from row to row, and the call with a null row ends the
  // stream once the page is done.
  EncodeG4FaxRow(nullptr, kWidth, out, pending, bits, prev, nullptr, 1);
  return out.Release();
}

std::vector<Byte> EncodeG3() {
  TMemoryStream out;
  Byte pending = 0;
  Integer bits = 0;
  std::vector<Byte> prev;
  for (const auto& row : Page()) EncodeG3Fax2DRow(row.data(), kWidth, out, pending, bits, prev, nullptr, 1);
  EncodeG3Fax2DRow(nullptr, kWidth, out, pending, bits, prev, nullptr, 1);
  return out.Release();
}

// Each row is coded on its own, so there is no state to carry and no closing call.
std::vector<Byte> EncodeMH() {
  TMemoryStream out;
  for (const auto& row : Page()) EncodeMHRow(row.data(), kWidth, out, nullptr, 1);
  return out.Release();
}

void SetPixels(benchmark::State& state) {
  state.counters["pixels_per_second"] =
      benchmark::Counter(double(state.iterations()) * kWidth * kHeight, benchmark::Counter::kIsRate);
}

void BM_CcittEncodeG4(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EncodeG4());
  SetPixels(state);
  // Encodes once more outside the timed loop to report the size; the unpacked page is 2200 * 216 =
  // 475200 bytes.
  state.counters["bytes"] = double(EncodeG4().size());
}
BENCHMARK(BM_CcittEncodeG4)->Unit(benchmark::kMillisecond);

void BM_CcittEncodeG3TwoD(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EncodeG3());
  SetPixels(state);
}
BENCHMARK(BM_CcittEncodeG3TwoD)->Unit(benchmark::kMillisecond);

void BM_CcittEncodeMH(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EncodeMH());
  SetPixels(state);
}
BENCHMARK(BM_CcittEncodeMH)->Unit(benchmark::kMillisecond);

void DecodeTwoD(benchmark::State& state, const std::vector<Byte>& data, bool fill_allowed) {
  std::vector<Byte> row(kRowBytes), ref(kRowBytes);
  for (auto _ : state) {
    // A row is coded by its differences from the one above, so the first needs a reference too.
    // Refilling it makes every pass start alike.
    std::fill(ref.begin(), ref.end(), 0xFF);
    Integer pos = 0;
    for (int y = 0; y < kHeight; ++y)
      pos = DecodeFaxRow2D(row.data(), data.data(), Integer(data.size()), kWidth, ref.data(), pos, 1, fill_allowed);
    benchmark::DoNotOptimize(pos);
  }
  SetPixels(state);
}

void BM_CcittDecodeG4(benchmark::State& state) { DecodeTwoD(state, EncodeG4(), false); }
BENCHMARK(BM_CcittDecodeG4)->Unit(benchmark::kMillisecond);

// Group 3 data may hold fill bits between rows, which Group 4 has no use for.
void BM_CcittDecodeG3TwoD(benchmark::State& state) { DecodeTwoD(state, EncodeG3(), true); }
BENCHMARK(BM_CcittDecodeG3TwoD)->Unit(benchmark::kMillisecond);

void BM_CcittDecodeMH(benchmark::State& state) {
  const std::vector<Byte> data = EncodeMH();
  std::vector<Byte> row(kRowBytes);
  for (auto _ : state) {
    size_t at = 0;
    for (int y = 0; y < kHeight; ++y)
      at += size_t(DecodeMHRow(row.data(), data.data() + at, Integer(data.size() - at), kWidth, 1));
    benchmark::DoNotOptimize(at);
  }
  SetPixels(state);
}
BENCHMARK(BM_CcittDecodeMH)->Unit(benchmark::kMillisecond);

}  // namespace
