// The one allocation budget every reader asks: what the data can describe at the format's
// densest coding, plus what the coding describes once per image, never less than the floor,
// and never a wrap-around for sizes and expansions a header can make up.
#include <gtest/gtest.h>

#include <cstdint>

#include "codecs/common/decode_budget.h"

namespace {

constexpr Int64 kMiB = Int64(1) << 20;

TEST(DecodeBudget, AnImageFitsWhatItsDataCanDescribe) {
  struct TCase {
    const char* what;
    Int64 image, data;
    TDecodeBudget budget;
    bool fits;
  };
  const TDecodeBudget plain{.expansion = 8};
  const TDecodeBudget tight{.expansion = 10, .overhead = 100, .floor = 0};
  const TCase cases[] = {
      {"under the floor, from no data", 64 * kMiB, 0, plain, true},
      {"just over the floor, from no data", 64 * kMiB + 1, 0, plain, false},
      {"what the data describes", 80 * kMiB, 10 * kMiB, plain, true},
      {"a byte more than the data describes", 80 * kMiB + 1, 10 * kMiB, plain, false},
      {"negative data counts as none", 64 * kMiB + 1, -5, plain, false},
      {"a negative size never fits", -1, 10 * kMiB, plain, false},
      {"data and the overhead together", 10 * 50 + 100, 50, tight, true},
      {"one past data and overhead", 10 * 50 + 101, 50, tight, false},
      {"no floor: a small image needs its data", 101, 0, tight, false},
      {"no floor: the overhead alone", 100, 0, tight, true},
      {"an expansion of 0 counts as 1", 64 * kMiB + 10, 64 * kMiB + 10, TDecodeBudget{.expansion = 0}, true},
      {"huge data does not wrap", INT64_MAX / 4, INT64_MAX, TDecodeBudget{.expansion = INT64_MAX}, true},
      {"beyond the ceiling never fits", INT64_MAX / 4 + 1, INT64_MAX, TDecodeBudget{.expansion = INT64_MAX}, false},
      {"a huge overhead does not wrap", INT64_MAX / 4, 1000,
       TDecodeBudget{.expansion = 1000, .overhead = INT64_MAX, .floor = 0}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FitsDecodeBudget(c.image, c.data, c.budget), c.fits);
  }
  // The short form is the plain budget.
  EXPECT_TRUE(FitsDecodeBudget(80 * kMiB, 10 * kMiB, 8));
  EXPECT_FALSE(FitsDecodeBudget(80 * kMiB + 1, 10 * kMiB, 8));
}

}  // namespace
