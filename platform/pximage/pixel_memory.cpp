#include "platform/pximage/pixel_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

#ifdef BW_PIXEL_MEMORY_HEAP_ONLY
constexpr bool kHeapOnly = true;
#else
constexpr bool kHeapOnly = false;
#endif

bool Mapped(size_t size) { return !kHeapOnly && size >= kPixelMappingThreshold; }

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kPage = 4096;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// A mapping that starts on a 2 MB boundary, so that every whole 2 MB of it can be one page;
// the slack mapped to find the boundary is given back at once.
Byte* MapAligned(size_t length) {
  void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = uintptr_t(raw);
  const uintptr_t aligned = RoundUp(start, kHugePage);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + length + kHugePage;
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  // Only a hint: without it (or when the kernel has no large page free) 4 KB pages serve.
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<Byte*>(aligned);
}

// The pages of a new block are made present by a helper thread, front to back, while the
// caller starts writing its first rows: the kernel clears each page on the helper's core
// instead of stopping the writer at every new page. Populating never changes the contents,
// so the two may meet on any page.
struct TPopulation {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
};

std::mutex& PopulationsLock() {
  static std::mutex* lock = new std::mutex;  // never destroyed: helpers may outlive main
  return *lock;
}
std::unordered_map<Byte*, std::shared_ptr<TPopulation>>& Populations() {
  static auto* running = new std::unordered_map<Byte*, std::shared_ptr<TPopulation>>;
  return *running;
}

void Populate(Byte* block, size_t length, const std::shared_ptr<TPopulation>& population) {
  for (size_t at = 0; at < length && !population->stop.load(std::memory_order_relaxed); at += kHugePage)
    // A kernel without the request answers EINVAL: the writer's own faults then serve.
    if (madvise(block + at, std::min(kHugePage, length - at), MADV_POPULATE_WRITE) != 0) break;
  std::lock_guard lock(population->mutex);
  population->done = true;
  population->ended.notify_all();
}

void StartPopulating(Byte* block, size_t length) {
  auto population = std::make_shared<TPopulation>();
  try {
    std::thread(Populate, block, length, population).detach();
  } catch (const std::system_error&) {
    return;  // no thread to spare: the writer faults its pages in itself
  }
  std::lock_guard lock(PopulationsLock());
  Populations()[block] = std::move(population);
}

// The helper of a block must be done with it before the block is unmapped, or it could
// populate whatever is mapped at that address next.
void StopPopulating(Byte* block) {
  std::shared_ptr<TPopulation> population;
  {
    std::lock_guard lock(PopulationsLock());
    auto it = Populations().find(block);
    if (it == Populations().end()) return;
    population = std::move(it->second);
    Populations().erase(it);
  }
  population->stop = true;
  std::unique_lock lock(population->mutex);
  population->ended.wait(lock, [&] { return population->done; });
}

// Mappings given back are kept for the next image of the same length: a batch of photos
// from one camera, or a viewer stepping through them, asks for one size again and again,
// and a fresh mapping costs the kernel's clearing of every page, the faults, and the
// flushing of every core's address cache when it is unmapped, all far slower on a busy
// virtual machine than clearing memory that is already there.
constexpr size_t kKeptBlocks = 16;
constexpr size_t kKeptBytes = size_t(256) << 20;

struct TKeptBlock {
  Byte* block;
  size_t length;
};

struct TKeptBlocks {
  std::mutex lock;
  std::vector<TKeptBlock> blocks;  // oldest first
  size_t bytes = 0;
};

TKeptBlocks& Kept() {
  static auto* kept = new TKeptBlocks;  // never destroyed: blocks may be freed after main
  return *kept;
}

Byte* TakeKept(size_t length) {
  TKeptBlocks& kept = Kept();
  std::lock_guard lock(kept.lock);
  for (size_t i = kept.blocks.size(); i-- > 0;)
    if (kept.blocks[i].length == length) {
      Byte* block = kept.blocks[i].block;
      kept.blocks.erase(kept.blocks.begin() + std::ptrdiff_t(i));
      kept.bytes -= length;
      return block;
    }
  return nullptr;
}

// Keeps the block, and hands back the oldest ones that no longer fit for unmapping.
std::vector<TKeptBlock> Keep(Byte* block, size_t length) {
  std::vector<TKeptBlock> evicted;
  if (length > kKeptBytes) {
    evicted.push_back({block, length});
    return evicted;
  }
  TKeptBlocks& kept = Kept();
  std::lock_guard lock(kept.lock);
  kept.blocks.push_back({block, length});
  kept.bytes += length;
  while (kept.blocks.size() > kKeptBlocks || kept.bytes > kKeptBytes) {
    evicted.push_back(kept.blocks.front());
    kept.bytes -= kept.blocks.front().length;
    kept.blocks.erase(kept.blocks.begin());
  }
  return evicted;
}

}  // namespace

Byte* AllocatePixelMemory(size_t size) {
  if (!Mapped(size)) return static_cast<Byte*>(std::calloc(size, 1));
  const size_t length = RoundUp(size, kPage);
  if (Byte* block = TakeKept(length)) {
    std::memset(block, 0, size);
    return block;
  }
  Byte* block = MapAligned(length);
  if (block) StartPopulating(block, length);
  return block;
}

void FreePixelMemory(Byte* block, size_t size) {
  if (!block) return;
  if (!Mapped(size)) return std::free(block);
  StopPopulating(block);
  for (const TKeptBlock& old : Keep(block, RoundUp(size, kPage))) munmap(old.block, old.length);
}

Byte* AllocateScratchMemory(size_t size) {
  if (kHeapOnly) return static_cast<Byte*>(std::calloc(std::max<size_t>(size, 1), 1));
  return MapAligned(RoundUp(std::max<size_t>(size, 1), kHugePage));
}

void FreeScratchMemory(Byte* block, size_t size) {
  if (!block) return;
  if (kHeapOnly) return std::free(block);
  munmap(block, RoundUp(std::max<size_t>(size, 1), kHugePage));
}
