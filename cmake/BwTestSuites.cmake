# One CTest test per GoogleTest suite of a test binary, listed when ctest runs. The tests of a
# suite share one process, so what a suite prepares once for all its tests (SetUpTestSuite:
# files made with reference tools, a generated corpus) is made once, not once per test.

function(bw_add_test_suites target prefix)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${script} CONTENT
"set(bw_exe [==[$<TARGET_FILE:${target}>]==])
set(bw_prefix [==[${prefix}]==])
set(bw_timeout 600)
include([==[${CMAKE_SOURCE_DIR}/cmake/BwListSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
