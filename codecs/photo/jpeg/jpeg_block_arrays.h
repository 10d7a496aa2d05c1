// Whole-image coefficient arrays for lossless transforms, held in memory of our own
// instead of the library's. The library zeroes every array it hands out and lays it in
// small pages; a 24-megapixel photo needs about 110 MB of coefficients and as much again
// for a turned copy, so that zeroing and the page faults of first touch cost as much as
// all the Huffman decoding. Fresh anonymous memory is zero already, and large pages take
// one fault where small ones take five hundred.
#pragma once

#include <memory>
#include <vector>

#include "codecs/photo/jpeg/jpeg_lib.h"

class TJpegBlockArrays {
 public:
  TJpegBlockArrays();
  ~TJpegBlockArrays();
  TJpegBlockArrays(const TJpegBlockArrays&) = delete;
  TJpegBlockArrays& operator=(const TJpegBlockArrays&) = delete;

  // Makes the library's memory manager of Info (a decompression or a compression object)
  // request and reach its block arrays here. Must outlive Info.
  void Serve(j_common_ptr Info);
  // A zeroed array of Rows x BlocksPerRow blocks; nullptr when memory runs out.
  jvirt_barray_ptr Allocate(JDIMENSION BlocksPerRow, JDIMENSION Rows);
  // Every row of an array this object made.
  static JBLOCKARRAY RowsOf(jvirt_barray_ptr Array);
  static JDIMENSION RowCount(jvirt_barray_ptr Array);

  struct TArray;
  // The library's own realisation, for the arrays it still makes itself.
  void (*LibraryRealize)(j_common_ptr) = nullptr;

 private:
  jvirt_barray_ptr Map(JDIMENSION BlocksPerRow, JDIMENSION Rows);
  std::vector<std::unique_ptr<TArray>> arrays_;
};
