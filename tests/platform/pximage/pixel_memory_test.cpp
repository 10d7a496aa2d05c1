// Pixel storage: zeroed and whole on either side of the size where blocks get a mapping of
// their own, and large images that keep their pixels through copies and size changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/pximage/bitmap.h"
#include "platform/pximage/pixel_memory.h"

namespace {

TEST(PixelMemory, BlocksAreZeroedAndWritableToTheirLastByte) {
  for (const size_t size : {size_t(1), size_t(4093), kPixelMappingThreshold - 1, kPixelMappingThreshold,
                            kPixelMappingThreshold + 12345, size_t(72) << 20}) {
    SCOPED_TRACE(size);
    Byte* block = AllocatePixelMemory(size);
    ASSERT_NE(block, nullptr);
    for (size_t at = 0; at < size; at += 4093) ASSERT_EQ(block[at], 0) << at;
    EXPECT_EQ(block[size - 1], 0);
    std::memset(block, 0xA5, size);
    EXPECT_EQ(block[size - 1], 0xA5);
    FreePixelMemory(block, size);
  }
}

// Whole 2 MB pages are only possible where the block starts on such a boundary. Under
// AddressSanitizer the heap serves every size, so that its guards see every block.
#ifndef BW_PIXEL_MEMORY_HEAP_ONLY
TEST(PixelMemory, LargeBlocksStartOnALargePageBoundary) {
  for (const size_t size : {kPixelMappingThreshold, size_t(72) << 20, (size_t(72) << 20) + 7}) {
    Byte* block = AllocatePixelMemory(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (size_t(2) << 20), 0u) << size;
    FreePixelMemory(block, size);
  }
}

// A large block given back serves the next request of its length again, cleared: a batch of
// photos of one size does not pay for a fresh mapping per photo.
TEST(PixelMemory, AGivenBackBlockIsReusedForItsLengthAndComesBackZeroed) {
  const size_t size = (size_t(9) << 20) + 5;
  Byte* first = AllocatePixelMemory(size);
  ASSERT_NE(first, nullptr);
  std::memset(first, 0xA5, size);
  FreePixelMemory(first, size);
  Byte* again = AllocatePixelMemory(size);
  ASSERT_EQ(again, first);
  for (size_t at = 0; at < size; at += 4093) ASSERT_EQ(again[at], 0) << at;
  EXPECT_EQ(again[size - 1], 0);
  FreePixelMemory(again, size);
}
#endif

// A row pattern that tells rows and columns apart.
Byte Pattern(int x, int y) { return Byte(x * 7 + y * 13); }

TEST(PixelMemory, LargeImagesKeepTheirPixelsThroughCopiesAndSizeChanges) {
  constexpr int kWidth = 3000, kHeight = 1000;  // 9 MB of 24-bit rows
  TPxBitmap big(kWidth, kHeight, px24RGB);
  ASSERT_FALSE(big.IsEmpty());
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth * 3; ++x) big.GetScanLine(y)[x] = Pattern(x, y);

  TPxBitmap copy(big);
  big.SetHeight(kHeight / 4);  // from a mapped block to a heap block
  copy.SetHeight(kHeight * 2);
  for (const int y : {0, kHeight / 4 - 1}) {
    EXPECT_EQ(big.GetScanLine(y)[kWidth * 3 - 1], Pattern(kWidth * 3 - 1, y)) << y;
    EXPECT_EQ(copy.GetScanLine(y)[5], Pattern(5, y)) << y;
  }
  EXPECT_EQ(copy.GetScanLine(kHeight - 1)[kWidth * 3 - 1], Pattern(kWidth * 3 - 1, kHeight - 1));
  EXPECT_EQ(copy.GetScanLine(kHeight * 2 - 1)[kWidth * 3 - 1], 0);
  big.SetHeight(kHeight);  // back to a mapped block: the new rows are zero
  EXPECT_EQ(big.GetScanLine(kHeight - 1)[0], 0);
  EXPECT_EQ(big.GetScanLine(kHeight / 4 - 1)[1], Pattern(1, kHeight / 4 - 1));
}

}  // namespace
