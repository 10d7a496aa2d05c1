#include "codecs/photo/jpeg/jpeg_block_arrays.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include <jerror.h>

// The library declares its arrays as an opaque type; ours is a different one behind the
// same pointer, and every access to it goes through the methods installed below.
struct TJpegBlockArrays::TArray {
  void* Mapping = nullptr;
  size_t MappingBytes = 0;
  JDIMENSION Rows = 0;
  // Every row, or for a made array the rows of its buffer.
  std::vector<JBLOCKROW> RowPointers;
  TJpegBlockArrays::TRowMaker Make;
  ~TArray();
};

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BW_BLOCK_ARRAYS_ON_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BW_BLOCK_ARRAYS_ON_HEAP 1
#endif

#if defined(BW_BLOCK_ARRAYS_ON_HEAP)
// The address sanitizer watches the heap only: there the arrays come from it, exactly as
// large as asked, so that every access past them is caught.
void* MapZeroed(size_t bytes) { return std::calloc(1, bytes ? bytes : 1); }
void Unmap(void* memory, size_t) { std::free(memory); }
uintptr_t ArrayStart(void* memory, size_t) { return reinterpret_cast<uintptr_t>(memory); }
size_t MappedBytes(size_t bytes) { return bytes; }
#else
// One large page more than needed, so that the array can start on a large-page boundary.
size_t MappedBytes(size_t bytes) { return bytes + kLargePage; }
void* MapZeroed(size_t bytes) {
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}
void Unmap(void* memory, size_t bytes) { ::munmap(memory, bytes); }
uintptr_t ArrayStart(void* memory, size_t bytes) {
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(memory) + kLargePage - 1) & ~(kLargePage - 1);
  const size_t used = bytes - kLargePage;
  if (used >= kLargePage) ::madvise(reinterpret_cast<void*>(begin), used & ~(kLargePage - 1), MADV_HUGEPAGE);
  return begin;
}
#endif

TJpegBlockArrays::TArray* Of(jvirt_barray_ptr array) { return reinterpret_cast<TJpegBlockArrays::TArray*>(array); }

TJpegBlockArrays& Owner(j_common_ptr cinfo) { return *static_cast<TJpegBlockArrays*>(cinfo->client_data); }

jvirt_barray_ptr RequestArray(j_common_ptr cinfo, int /*pool*/, boolean /*pre_zero*/, JDIMENSION blocks_per_row,
                              JDIMENSION rows, JDIMENSION /*max_access*/) {
  jvirt_barray_ptr array = Owner(cinfo).Allocate(blocks_per_row, rows);
  if (!array) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
  return array;
}

// Ours are whole from the start; the library's own (sample arrays) still need it.
void RealizeArrays(j_common_ptr cinfo) { Owner(cinfo).LibraryRealize(cinfo); }

JBLOCKARRAY AccessArray(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION start_row, JDIMENSION rows,
                        boolean /*writable*/) {
  TJpegBlockArrays::TArray* a = Of(array);
  if (start_row > a->Rows || rows > a->Rows - start_row) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  if (!a->Make) return a->RowPointers.data() + start_row;
  if (rows > a->RowPointers.size()) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
  a->Make(start_row, rows, a->RowPointers.data());
  return a->RowPointers.data();
}

}  // namespace

TJpegBlockArrays::TArray::~TArray() {
  if (Mapping) Unmap(Mapping, MappingBytes);
}

TJpegBlockArrays::TJpegBlockArrays() = default;
TJpegBlockArrays::~TJpegBlockArrays() = default;

void TJpegBlockArrays::Serve(j_common_ptr Info) {
  Info->client_data = this;
  LibraryRealize = Info->mem->realize_virt_arrays;  // the same function for every object
  Info->mem->request_virt_barray = RequestArray;
  Info->mem->realize_virt_arrays = RealizeArrays;
  Info->mem->access_virt_barray = AccessArray;
}

jvirt_barray_ptr TJpegBlockArrays::Allocate(JDIMENSION BlocksPerRow, JDIMENSION Rows) {
  // Called from inside the library, where nothing may be thrown.
  try {
    return Map(BlocksPerRow, Rows, Rows);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

jvirt_barray_ptr TJpegBlockArrays::AllocateMade(JDIMENSION BlocksPerRow, JDIMENSION Rows, JDIMENSION RowsAtOnce,
                                                TRowMaker Make) {
  jvirt_barray_ptr array = Map(BlocksPerRow, Rows, RowsAtOnce);
  if (array) Of(array)->Make = std::move(Make);
  return array;
}

// The array of Rows rows holds Buffered of them in memory (all, or a made array's buffer).
jvirt_barray_ptr TJpegBlockArrays::Map(JDIMENSION BlocksPerRow, JDIMENSION Rows, JDIMENSION Buffered) {
  auto array = std::make_unique<TArray>();
  const size_t row_bytes = size_t(BlocksPerRow) * sizeof(JBLOCK);
  const size_t bytes = row_bytes * Buffered;
  if (Buffered != 0 && row_bytes != 0 && bytes / Buffered != row_bytes) return nullptr;
  array->MappingBytes = MappedBytes(bytes);
  if (array->MappingBytes < bytes) return nullptr;
  array->Mapping = MapZeroed(array->MappingBytes);
  if (!array->Mapping) return nullptr;
  const uintptr_t begin = ArrayStart(array->Mapping, array->MappingBytes);
  array->Rows = Rows;
  array->RowPointers.resize(Buffered);
  for (JDIMENSION r = 0; r < Buffered; ++r) array->RowPointers[r] = reinterpret_cast<JBLOCKROW>(begin + r * row_bytes);
  arrays_.push_back(std::move(array));
  return reinterpret_cast<jvirt_barray_ptr>(arrays_.back().get());
}

JBLOCKARRAY TJpegBlockArrays::RowsOf(jvirt_barray_ptr Array) { return Of(Array)->RowPointers.data(); }
