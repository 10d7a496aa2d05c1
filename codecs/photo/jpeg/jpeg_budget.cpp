/*
 * Estimates what a decode will hold in memory, then compares that with the size of the file data
 * and, only if it fits, writes a matching cap into the library's memory manager.
 */
#include "codecs/photo/jpeg/jpeg_budget.h"

#include <algorithm>
#include <climits>

#include "codecs/common/decode_budget.h"

namespace {

// What the library allocates besides the whole-image coefficients: tables, row buffers.
constexpr Int64 kLibraryWorkingBytes = Int64(64) << 20;

Int64 RoundUp(Int64 value, Int64 step) { return step > 0 ? (value + step - 1) / step * step : value; }

}  // namespace

Int64 JpegDecodeBytes(const jpeg_decompress_struct& Info, Int64 ContainerBytes) {
  Int64 bytes = std::max<Int64>(ContainerBytes, 0);
  if (!Info.progressive_mode && !Info.buffered_image) return bytes;
  for (int c = 0; c < Info.num_components; ++c) {
    const jpeg_component_info& comp = Info.comp_info[c];
    // Both sides are padded to whole iMCUs: 5 blocks across with a sampling factor of 2 count as
    // 6.
    const Int64 blocks = RoundUp(comp.width_in_blocks, comp.h_samp_factor) * RoundUp(comp.height_in_blocks, comp.v_samp_factor);
    bytes += blocks * DCTSIZE2 * Int64(sizeof(JCOEF));
  }
  return bytes;
}

bool JpegFitsBudget(jpeg_decompress_struct& Info, Int64 Bytes, Int64 DataBytes) {
  if (!FitsDecodeBudget(Bytes, DataBytes, kJpegExpansion)) return false;
  // Where long has 32 bits the sum could wrap to a negative cap, hence the clamp.
  Info.mem->max_memory_to_use = long(std::min<Int64>(Bytes + kLibraryWorkingBytes, Int64(LONG_MAX)));
  return true;
}
