# Read by ctest every time it starts (tests/CMakeLists.txt adds it to the
# test directory's include files): asks golden_test for its cases, which are
# the folders in tests/golden at this moment, and adds one test for each.
# A case folder added there is run by the next ctest without building again.
#
# GOLDEN_TEST is set by the file that includes this one.
if(NOT EXISTS "${GOLDEN_TEST}")
  # Not built yet: a test that fails and says so.
  add_test(golden_test.NotBuilt "${GOLDEN_TEST}")
  set_tests_properties(golden_test.NotBuilt PROPERTIES LABELS golden)
  return()
endif()
execute_process(COMMAND "${GOLDEN_TEST}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors
                RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  # The listing itself failed: run it again as a test, so that ctest shows why.
  add_test(golden_test.CannotList "${GOLDEN_TEST}" --gtest_list_tests)
  set_tests_properties(golden_test.CannotList PROPERTIES LABELS golden)
  return()
endif()
# The listing is a suite line ("Golden/GoldenRun.") followed by its tests,
# indented by two spaces; a "# GetParam() = ..." note may follow a name.
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+)")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ #]+)")
    set(name "${suite}${CMAKE_MATCH_1}")
    add_test("${name}" "${GOLDEN_TEST}" "--gtest_filter=${name}")
    set_tests_properties("${name}" PROPERTIES LABELS golden)
  endif()
endforeach()
