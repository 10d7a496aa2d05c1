// The pieces of a lossless JPEG transform between reading the source's coefficients and
// writing the output's: one decompression and one compression object over shared block
// arrays, the output's size and parameters for a transform code, and the output's blocks
// made from the source's.
#pragma once

#include "codecs/photo/jpeg/jpeg_block_arrays.h"
#include "codecs/photo/jpeg/jpeg_block_turn.h"
#include "codecs/photo/jpeg/jpeg_dest.h"
#include "codecs/photo/jpeg/jpeg_error.h"
#include "platform/core/rect.h"

// Both objects, sharing one error manager, and the block arrays both reach; destroyed
// however the transform ends.
class TJpegTranscoding {
 public:
  explicit TJpegTranscoding(const TProgressRec& progress);
  ~TJpegTranscoding();
  TJpegTranscoding(const TJpegTranscoding&) = delete;
  TJpegTranscoding& operator=(const TJpegTranscoding&) = delete;

  TJpegBlockArrays arrays;  // first: the objects reach it until they are destroyed
  TJpegErrorManager errors;
  jpeg_decompress_struct source{};
  jpeg_compress_struct output{};
  TJpegStreamDest dest;
  bool source_created = false, output_created = false;
};

// How a transform code moves the picture's axes.
TJpegBlockTurn JpegTurnOf(Integer Transform);

// The output's picture in pixels, and where it starts in the source, in output iMCUs.
struct TJpegOutputFrame {
  JDIMENSION Width = 0, Height = 0;
  JDIMENSION McuWidth = 0, McuHeight = 0;
  JDIMENSION CropColumns = 0, CropRows = 0;
};

// Sets the output's size and parameters (copied from the source before) for the transform.
// Partial iMCUs at an edge that a mirror would move are trimmed off, unless the picture is
// narrower than one iMCU. False when the crop rectangle lies outside the picture. Runs
// inside a guarded library call: the library's error exit may leave it.
bool PlanJpegOutput(TJpegTranscoding& T, const TJpegBlockTurn& Turn, Integer Transform, bool ForceGrayscale,
                    const TRect& CropRect, TJpegOutputFrame& Frame);

// Where output component Component's blocks come from in the source's.
TJpegBlockTurn JpegComponentTurn(const TJpegTranscoding& T, const TJpegBlockTurn& Turn, const TJpegOutputFrame& Frame,
                                 int Component);

// The arrays the output is written from: the source's own when the blocks stay where they
// are, else arrays whose rows are made from the source's as the encoder reaches them. Runs
// inside a guarded library call.
jvirt_barray_ptr* JpegOutputArrays(TJpegTranscoding& T, jvirt_barray_ptr* SourceArrays, const TJpegBlockTurn& Turn,
                                   const TJpegOutputFrame& Frame);
