#include "tests/support/unbuilt_formats.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "imagebase/registry/file_types.h"

namespace bwtest {

namespace {

// Every reader is built; the list stays for the next format that is not.
const std::array<Integer, 0> kUnbuiltReaders{};
// Every writer is built; the list stays for the next format that is not.
const std::array<Integer, 0> kUnbuiltWriters{};

}  // namespace

bool NotBuiltYet(Integer file_type, CodecSide side) {
  const auto listed = [file_type](const auto& list) {
    return std::find(std::begin(list), std::end(list), file_type) != std::end(list);
  };
  return side == CodecSide::kRead ? listed(kUnbuiltReaders) : listed(kUnbuiltWriters);
}

}  // namespace bwtest
