#include "codecs/photo/jpeg/jpeg_block_arrays.h"

#include <cstdint>
#include <new>

#include <jerror.h>

#include "platform/pximage/pixel_memory.h"

// The library declares its arrays as an opaque type; ours is a different one behind the
// same pointer, and every access to it goes through the methods installed below.
struct TJpegBlockArrays::TArray {
  Byte* Mapping = nullptr;
  size_t MappingBytes = 0;
  JDIMENSION Rows = 0;
  // Every row, or for a made array the rows of its buffer.
  std::vector<JBLOCKROW> RowPointers;
  TJpegBlockArrays::TRowMaker Make;
  ~TArray();
};

namespace {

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

TJpegBlockArrays::TArray::~TArray() { FreeScratchMemory(Mapping, MappingBytes); }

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
  return Map(BlocksPerRow, Rows, Rows);
}

jvirt_barray_ptr TJpegBlockArrays::AllocateMade(JDIMENSION BlocksPerRow, JDIMENSION Rows, JDIMENSION RowsAtOnce,
                                                TRowMaker Make) {
  jvirt_barray_ptr array = Map(BlocksPerRow, Rows, RowsAtOnce);
  if (array) Of(array)->Make = std::move(Make);
  return array;
}

// The array of Rows rows holds Buffered of them in memory (all, or a made array's buffer).
// Called from inside the library, where nothing may be thrown: a shortage answers nullptr.
jvirt_barray_ptr TJpegBlockArrays::Map(JDIMENSION BlocksPerRow, JDIMENSION Rows, JDIMENSION Buffered) try {
  auto array = std::make_unique<TArray>();
  const size_t row_bytes = size_t(BlocksPerRow) * sizeof(JBLOCK);
  const size_t bytes = row_bytes * Buffered;
  if (Buffered != 0 && row_bytes != 0 && bytes / Buffered != row_bytes) return nullptr;
  // Fresh memory is zero already: unlike the library's own arrays, ours are not cleared twice.
  array->MappingBytes = bytes;
  array->Mapping = AllocateScratchMemory(bytes);
  if (!array->Mapping) return nullptr;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(array->Mapping);
  array->Rows = Rows;
  array->RowPointers.resize(Buffered);
  for (JDIMENSION r = 0; r < Buffered; ++r) array->RowPointers[r] = reinterpret_cast<JBLOCKROW>(begin + r * row_bytes);
  arrays_.push_back(std::move(array));
  return reinterpret_cast<jvirt_barray_ptr>(arrays_.back().get());
} catch (const std::bad_alloc&) {
  return nullptr;
}

JBLOCKARRAY TJpegBlockArrays::RowsOf(jvirt_barray_ptr Array) { return Of(Array)->RowPointers.data(); }
