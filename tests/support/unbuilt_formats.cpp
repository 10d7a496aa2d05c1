#include "tests/support/unbuilt_formats.h"

#include <algorithm>
#include <iterator>

#include "imageio/registry/file_types.h"

namespace bwtest {

namespace {

const Integer kUnbuiltReaders[] = {ftDICOM};
const Integer kUnbuiltWriters[] = {ftPS, ftPDF};

}  // namespace

bool NotBuiltYet(Integer file_type, CodecSide side) {
  const auto listed = [file_type](const auto& list) {
    return std::find(std::begin(list), std::end(list), file_type) != std::end(list);
  };
  return side == CodecSide::kRead ? listed(kUnbuiltReaders) : listed(kUnbuiltWriters);
}

}  // namespace bwtest
