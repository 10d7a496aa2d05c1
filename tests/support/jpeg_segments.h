// Splits a JPEG file into its application and comment markers and the rest, and puts a
// file back together from a marker list, so metadata tests can go through real files that
// reference tools wrote or will read.
#pragma once

#include <cstdint>
#include <vector>

#include "imagebase/metadata/marker_list.h"

namespace bwtest {

struct JpegParts {
  TPxMarkerList markers;       // APP0..APP15 and COM before the first other segment
  std::vector<uint8_t> rest;   // from the first other segment to the end
  bool ok = false;
};

// Fills parts from a whole file; ok is false for data that is not a JPEG file.
void SplitJpeg(const std::vector<uint8_t>& file, JpegParts& parts);
// SOI, the markers in list order, then rest.
std::vector<uint8_t> JoinJpeg(const TPxMarkerList& markers, const std::vector<uint8_t>& rest);

}  // namespace bwtest
