# Runs inside ctest (included from a test binary's generated suite list): asks the binary for
# its tests and adds one test per suite. A binary that is missing or cannot list its tests
# still gives a test, which fails, so the problem is not silently skipped.

if(NOT EXISTS "${bw_exe}")
  add_test("${bw_prefix}:(not built)" "${bw_exe}")
  return()
endif()
execute_process(COMMAND "${bw_exe}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  add_test("${bw_prefix}:(listing failed)" "${bw_exe}" --gtest_list_tests)
  return()
endif()

# Parameter texts in the listing may hold list separators or brackets; only suite lines
# matter, and suite names hold neither.
string(REPLACE ";" " " listing "${listing}")
string(REPLACE "[" " " listing "${listing}")
string(REPLACE "]" " " listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
# Suites with a test under a real X server (its name holds "Xvfb") take turns: xvfb-run
# keeps its cookies in one file of the working folder, which every test of the run shares,
# and two servers starting at once race for one display number.
set(name "")
foreach(line IN LISTS lines)
  # "Suite." or "Prefix/Suite/0.  # TypeParam = ..." at the start of a line; tests are indented.
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
    set(name "${bw_prefix}:${CMAKE_MATCH_1}")
    add_test("${name}" "${bw_exe}" "--gtest_filter=${CMAKE_MATCH_1}.*")
    # The test binaries end with 77 when they skipped a test and failed none.
    set_tests_properties("${name}" PROPERTIES TIMEOUT ${bw_timeout} SKIP_RETURN_CODE 77)
    if(CMAKE_MATCH_1 MATCHES "Xvfb")
      set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK xvfb)
    endif()
  elseif(name AND line MATCHES "^ +[A-Za-z0-9_/]*Xvfb")
    set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK xvfb)
  endif()
endforeach()
