// The test binaries' entry point. A run in which something was skipped and nothing failed
// ends with exit code 77, which ctest reports as skipped instead of passed
// (cmake/BwListSuites.cmake); a failure always wins over a skip.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  if (failed != 0) return failed;
  return testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? 77 : 0;
}
