// Whole-image coefficient arrays for lossless transforms, held in memory of our own
// instead of the library's. The library zeroes every array it hands out and lays it in
// small pages; a 24-megapixel photo needs about 110 MB of coefficients and as much again
// for a turned copy, so that zeroing and the page faults of first touch cost as much as
// all the Huffman decoding. Fresh anonymous memory is zero already, and large pages take
// one fault where small ones take five hundred.
#pragma once

#include <functional>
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
  // Fills Count rows from FirstRow into Out; must not throw.
  using TRowMaker = std::function<void(JDIMENSION FirstRow, JDIMENSION Count, JBLOCKARRAY Out)>;
  // An array whose rows are made by Make when the library reaches them, at most RowsAtOnce
  // at a time, into a buffer of that many rows: a turned picture is made while it is
  // written, in the cache, instead of into a second whole-image array first.
  jvirt_barray_ptr AllocateMade(JDIMENSION BlocksPerRow, JDIMENSION Rows, JDIMENSION RowsAtOnce, TRowMaker Make);
  // Every row of an array made by Allocate.
  static JBLOCKARRAY RowsOf(jvirt_barray_ptr Array);

  struct TArray;
  // The library's own realisation, for the arrays it still makes itself.
  void (*LibraryRealize)(j_common_ptr) = nullptr;

 private:
  jvirt_barray_ptr Map(JDIMENSION BlocksPerRow, JDIMENSION Rows, JDIMENSION Buffered);
  std::vector<std::unique_ptr<TArray>> arrays_;
};
