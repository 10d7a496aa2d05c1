// Zeroed storage for an image's pixels. Large images get a mapping of their own in 2 MB
// pages where the kernel offers them: every fresh 4 KB page costs a fault when it is first
// written (tens of microseconds each on a busy virtual machine), so a 24-megapixel photo
// paid more for touching its new container than for decoding into it; a helper thread also
// makes the pages present ahead of the writer. A large block given back is kept a while for
// the next image of its length (cleared again before it serves). Small images come from the
// heap, which reuses their memory.
#pragma once

#include <cstddef>

#include "platform/core/types.h"

// Under AddressSanitizer every block comes from the heap, where its bounds are guarded and
// the fuzzers' allocation limit sees it.
#if defined(__SANITIZE_ADDRESS__)
#define BW_PIXEL_MEMORY_HEAP_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BW_PIXEL_MEMORY_HEAP_ONLY 1
#endif
#endif

// Blocks of at least this many bytes are mapped on their own, except under AddressSanitizer.
inline constexpr size_t kPixelMappingThreshold = size_t(4) << 20;

// Size bytes, all zero; nullptr when memory is short.
Byte* AllocatePixelMemory(size_t size);
// Gives back a block from AllocatePixelMemory; size is the one it was asked with.
void FreePixelMemory(Byte* block, size_t size);

// Short-lived storage for large data (a photo's coefficients while it is turned):
// in 2 MB pages where the kernel offers them, for the same reason as pixels, starting on
// such a page, and zero as a fresh mapping is (no second clearing); never kept. Under
// AddressSanitizer exactly Size bytes from the heap. nullptr when memory is short.
Byte* AllocateScratchMemory(size_t size);
void FreeScratchMemory(Byte* block, size_t size);
