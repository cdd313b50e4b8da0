# cmake -DPROGRAM=<test program> -DFILTER=<filter> -P CheckTestFilter.cmake
# Fails when the program holds a test that the filter (its files' entries
# together) leaves out: such a test would never run.
execute_process(COMMAND ${PROGRAM} --gtest_list_tests OUTPUT_VARIABLE all RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its tests")
endif()
execute_process(COMMAND ${PROGRAM} --gtest_list_tests --gtest_filter=${FILTER} OUTPUT_VARIABLE listed
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its tests")
endif()
# The names only: a parameter's printed form may hold addresses.
string(REGEX REPLACE "  #[^\n]*" "" all "${all}")
string(REGEX REPLACE "  #[^\n]*" "" listed "${listed}")
if(NOT all STREQUAL listed)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/all.txt "${all}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/listed.txt "${listed}")
  message(FATAL_ERROR "${PROGRAM} holds tests that no file's entry runs: compare all.txt with listed.txt in "
                      "${CMAKE_CURRENT_BINARY_DIR}")
endif()
message(STATUS "every test of ${PROGRAM} runs under one of its files' entries")
