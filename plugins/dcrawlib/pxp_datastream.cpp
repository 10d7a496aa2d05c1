#include "plugins/dcrawlib/pxp_datastream.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>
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

namespace {

// A block for a file of bytes: a kept one, else fresh memory. A whole photo's worth to be
// written is best written in 2 MB pages, or else made present in one request; a block for a
// few stretches only costs the pages written.
std::unique_ptr<TSharedMemory> HostBlock(size_t bytes, bool whole) {
  std::unique_ptr<TSharedMemory> block = TakeKept(bytes);
  if (block) return block;
  block = std::make_unique<TSharedMemory>(bytes);
  if (!block->Data()) throw std::bad_alloc();
  if (whole) {
    RawAdviseLargePages(block->Data(), bytes);
    block->Populate();
  }
  return block;
}

// Where the host's file starts in its stream, and its length.
std::pair<int64_t, int64_t> HostSpan(const TPxpStreamCallbacks& Callbacks) {
  const int64_t base = uint32_t(Callbacks.PositionGet(Callbacks.UserData));
  return {base, std::max<int64_t>(int64_t(uint32_t(Callbacks.Length(Callbacks.UserData))) - base, 0)};
}

// Reads bytes at at of the file into to; what was read.
int64_t ReadHostBytes(const TPxpStreamCallbacks& Callbacks, int64_t base, int64_t at, uint8_t* to, int64_t bytes) {
  if (base + at > INT32_MAX) return 0;
  Callbacks.PositionSet(int32_t(base + at), Callbacks.UserData);
  int64_t got = 0;
  while (got < bytes && base + at + got <= INT32_MAX) {
    const int32_t n = Callbacks.Read(to + got, int32_t(std::min(kPiece, bytes - got)), Callbacks.UserData);
    if (n <= 0) break;
    got += n;
  }
  return got;
}

}  // namespace

THostFile ReadHostStream(const TPxpStreamCallbacks& Callbacks) {
  const auto [base, size] = HostSpan(Callbacks);
  THostFile file;
  // A block of at least a byte, so that an empty file still has one to hand over.
  file.Data = HostBlock(size_t(std::max<int64_t>(size, 1)), true);
  file.Size = size_t(ReadHostBytes(Callbacks, base, 0, file.Data->Data(), size));
  Callbacks.PositionSet(int32_t(base), Callbacks.UserData);
  return file;
}

THostFile HostFileBlock(const TPxpStreamCallbacks& Callbacks) {
  const int64_t size = HostSpan(Callbacks).second;
  THostFile file;
  if (size == 0) return file;
  file.Data = HostBlock(size_t(size), false);
  file.Size = size_t(size);
  return file;
}

TRawIdentity::TStretch ReadHostStretch(const TPxpStreamCallbacks& Callbacks, THostFile& File,
                                       TRawIdentity::TStretch Stretch) {
  constexpr int64_t kPage = 4096;
  const int64_t size = int64_t(File.Size);
  if (!File.Data || Stretch.Bytes <= 0 || Stretch.At >= size || Stretch.At + Stretch.Bytes <= 0) return {};
  const int64_t at = std::max<int64_t>(Stretch.At, 0) / kPage * kPage;
  const int64_t end = std::min(size, (Stretch.At + Stretch.Bytes + kPage - 1) / kPage * kPage);
  const int64_t base = HostSpan(Callbacks).first;
  const bool read = ReadHostBytes(Callbacks, base, at, File.Data->Data() + at, end - at) == end - at;
  Callbacks.PositionSet(int32_t(base), Callbacks.UserData);
  if (!read) return {};
  return {at, end - at};
}
