# cmake -DPROGRAM=<test program> -DFILTER=<filter> -DOUT_DIR=<folder> -P CheckTestFilter.cmake
# Fails when the program holds a test that the filter (its files' entries
# together) leaves out: such a test would never run. The two lists it
# compares are left in OUT_DIR (the build folder, never the working folder).
if(NOT OUT_DIR)
  message(FATAL_ERROR "OUT_DIR is not set")
endif()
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
  file(WRITE ${OUT_DIR}/all.txt "${all}")
  file(WRITE ${OUT_DIR}/listed.txt "${listed}")
  message(FATAL_ERROR "${PROGRAM} holds tests that no file's entry runs: compare all.txt with listed.txt in "
                      "${OUT_DIR}")
endif()
message(STATUS "every test of ${PROGRAM} runs under one of its files' entries")
