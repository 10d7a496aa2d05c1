#include "plugins/dcrawlib/pxp_datastream.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "codecs/more/raw/raw_decoders.h"

namespace {
// What one callback reads at most.
constexpr int64_t kPiece = 1 << 20;

// Blocks of files read before, kept for the next files: a fresh block costs the system a
// cleared page for each of its pages and the copy a fault for each, which cost three times
// the copy itself, and a folder's listing reads one file after another. At most this much is
// kept, whatever the threads.
constexpr size_t kKeptBytes = size_t(64) << 20;
std::mutex gKeptLock;
std::vector<std::unique_ptr<TSharedMemory>> gKept;

// The smallest kept block of at least bytes, or nullptr.
std::unique_ptr<TSharedMemory> TakeKept(size_t bytes) {
  const std::lock_guard<std::mutex> hold(gKeptLock);
  auto best = gKept.end();
  for (auto it = gKept.begin(); it != gKept.end(); ++it)
    if ((*it)->Size() >= bytes && (best == gKept.end() || (*it)->Size() < (*best)->Size())) best = it;
  if (best == gKept.end()) return nullptr;
  std::unique_ptr<TSharedMemory> block = std::move(*best);
  gKept.erase(best);
  return block;
}

}  // namespace

THostFile::~THostFile() {
  if (!Data || !Data->Data() || Data->Size() > kKeptBytes) return;
  const std::lock_guard<std::mutex> hold(gKeptLock);
  size_t kept = 0;
  for (const auto& block : gKept) kept += block->Size();
  // The smallest go first to make room.
  std::sort(gKept.begin(), gKept.end(), [](const auto& a, const auto& b) { return a->Size() > b->Size(); });
  while (!gKept.empty() && kept + Data->Size() > kKeptBytes) {
    kept -= gKept.back()->Size();
    gKept.pop_back();
  }
  gKept.push_back(std::move(Data));
}

THostFile ReadHostStream(const TPxpStreamCallbacks& Callbacks) {
  const int64_t base = uint32_t(Callbacks.PositionGet(Callbacks.UserData));
  const int64_t size = std::max<int64_t>(int64_t(uint32_t(Callbacks.Length(Callbacks.UserData))) - base, 0);
  THostFile file;
  // A block of at least a byte, so that an empty file still has one to hand over; a photo's
  // worth of fresh memory is best written in 2 MB pages, or else made present in one request.
  const size_t bytes = size_t(std::max<int64_t>(size, 1));
  file.Data = TakeKept(bytes);
  if (!file.Data) {
    file.Data = std::make_unique<TSharedMemory>(bytes);
    if (!file.Data->Data()) throw std::bad_alloc();
    RawAdviseLargePages(file.Data->Data(), size_t(size));
    file.Data->Populate();
  }
  int64_t got = 0;
  while (got < size && base + got <= INT32_MAX) {
    const int32_t n = Callbacks.Read(file.Data->Data() + got, int32_t(std::min(kPiece, size - got)), Callbacks.UserData);
    if (n <= 0) break;
    got += n;
  }
  file.Size = size_t(got);
  Callbacks.PositionSet(int32_t(base), Callbacks.UserData);
  return file;
}
