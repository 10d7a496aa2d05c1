// Content detection per file over 2,000 files of mixed types, written by the reference
// tools at three image sizes and repeated under different names. Reports the median and
// the 95th percentile of the time one file takes, from the file name (open, detect, close)
// and from bytes already in memory, and file(1) over the same files as the reference.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imageio/io/detect.h"
#include "imagebase/registry/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kFileCount = 2000;

class DetectCorpus {
 public:
  DetectCorpus() {
    root_ = fs::temp_directory_path() / ("bw-detect-bench-" + std::to_string(::getpid()));
    const std::string script = std::string(BW_SOURCE_DIR) + "/tests/imageio/make_detect_corpus.sh";
    const char* sizes[][2] = {{"40", "30"}, {"640", "480"}, {"1600", "1200"}};
    std::vector<fs::path> originals;
    for (auto& size : sizes) {
      const fs::path dir = root_ / (std::string(size[0]) + "x" + size[1]);
      const std::string command = "sh '" + script + "' '" + dir.string() + "' " + size[0] + " " +
                                  size[1] + " >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) continue;
      for (const auto& entry : fs::directory_iterator(dir)) originals.push_back(entry.path());
    }
    std::sort(originals.begin(), originals.end());
    if (originals.empty()) return;
    const fs::path mixed = root_ / "mixed";
    fs::create_directories(mixed);
    for (size_t i = 0; i < kFileCount; ++i) {
      const fs::path& from = originals[i % originals.size()];
      const fs::path to = mixed / (std::to_string(i) + "-" + from.filename().string());
      fs::copy_file(from, to, fs::copy_options::overwrite_existing);
      files_.push_back(to.string());
      std::ifstream in(to, std::ios::binary);
      contents_.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  ~DetectCorpus() {
    std::error_code error;
    fs::remove_all(root_, error);
  }
  const std::vector<std::string>& Files() const { return files_; }
  const std::vector<std::vector<char>>& Contents() const { return contents_; }

 private:
  fs::path root_;
  std::vector<std::string> files_;
  std::vector<std::vector<char>> contents_;
};

const DetectCorpus& Corpus() {
  static const DetectCorpus corpus;
  return corpus;
}

// Times detect(i) for every file once per iteration and reports per-file statistics.
template <class Detect>
void RunPerFile(benchmark::State& state, size_t count, Detect detect) {
  if (count == 0) {
    state.SkipWithError("no corpus: the reference tools are missing");
    return;
  }
  FileFormats();  // the table is built once at start-up, not inside a measurement
  std::vector<double> nanos;
  nanos.reserve(count * 8);
  for (auto _ : state) {
    for (size_t i = 0; i < count; ++i) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(detect(i));
      nanos.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
  }
  std::sort(nanos.begin(), nanos.end());
  state.counters["files"] = double(count);
  double total = 0;
  for (double n : nanos) total += n;
  state.counters["mean_us"] = total / double(nanos.size()) / 1000.0;
  state.counters["median_us"] = nanos[nanos.size() / 2] / 1000.0;
  state.counters["p95_us"] = nanos[nanos.size() * 95 / 100] / 1000.0;
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

void BM_DetectFileFileType_Mixed(benchmark::State& state) {
  const auto& files = Corpus().Files();
  RunPerFile(state, files.size(), [&](size_t i) { return DetectFileFileType(files[i], false); });
}
BENCHMARK(BM_DetectFileFileType_Mixed)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DetectStreamFileType_InMemory(benchmark::State& state) {
  const auto& contents = Corpus().Contents();
  RunPerFile(state, contents.size(), [&](size_t i) {
    TPxMemStream stream(contents[i].data(), Int64(contents[i].size()));
    return DetectStreamFileType(stream);
  });
}
BENCHMARK(BM_DetectStreamFileType_InMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The reference: file(1) over the same files in one process, fed the list of names. One
// process cannot time its files one by one, so only the mean per file is comparable.
void BM_FileCommand_Mixed(benchmark::State& state) {
  const auto& files = Corpus().Files();
  if (files.empty()) {
    state.SkipWithError("no corpus: the reference tools are missing");
    return;
  }
  const std::string list = (fs::temp_directory_path() / ("bw-detect-list-" + std::to_string(::getpid()))).string();
  {
    std::ofstream out(list);
    for (const auto& f : files) out << f << '\n';
  }
  const std::string command = "file -b -f '" + list + "' >/dev/null";
  double nanos = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("file(1) failed");
    nanos += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  }
  fs::remove(list);
  state.counters["files"] = double(files.size());
  state.counters["mean_us"] = nanos / double(state.iterations()) / double(files.size()) / 1000.0;
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(files.size()));
}
BENCHMARK(BM_FileCommand_Mixed)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
