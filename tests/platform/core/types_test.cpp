/*
 * Checks rounding, integer division and the set type. Halves round to the even neighbour, values
 * too large for Int64 stop at its limits and NaN gives 0.
 */
#include "platform/core/types.h"

#include <gtest/gtest.h>

TEST(Round, HalvesGoToEven) {
  struct Case { double in; Int64 out; };
  for (Case c : {Case{297.5, 298}, {72.5, 72}, {0.5, 0}, {1.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}})
    EXPECT_EQ(Round(c.in), c.out) << c.in;
}

TEST(Round, OutOfRangeValuesSaturateInsteadOfBeingUndefined) {
  EXPECT_EQ(Round(1e300), INT64_MAX);
  EXPECT_EQ(Round(-1e300), INT64_MIN);
  EXPECT_EQ(Round(std::nan("")), 0);
  EXPECT_EQ(Trunc(-2.9), -2);
  EXPECT_EQ(Trunc(HUGE_VAL), INT64_MAX);
}

TEST(DivMod, TruncateTowardZeroAndKeepDividendSign) {
  // -3 * 2 + -1 = -7: the quotient is cut toward zero and the remainder takes the sign of the
  // dividend.
  EXPECT_EQ(Div(-7, 2), -3);
  EXPECT_EQ(Mod(-7, 2), -1);
  EXPECT_EQ(Mod(7, -2), 1);
}

enum TColourish : uint8_t { cA, cB, cC };

TEST(TSet, IncludesExcludesAndCombines) {
  TSet<TColourish> s{cA, cC};
  EXPECT_TRUE(s.Contains(cA));
  EXPECT_FALSE(s.Contains(cB));
  s.Exclude(cA).Include(cB);
  EXPECT_EQ(s, (TSet<TColourish>{cB, cC}));
  EXPECT_EQ(s * TSet<TColourish>{cC}, TSet<TColourish>{cC});
  EXPECT_TRUE((s - s).Empty());
}
