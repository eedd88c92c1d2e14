cmake_minimum_required(VERSION 3.25)
# Run after a test program is built: writes one CTest test per GoogleTest
# suite of it, so a suite's fixture (an X server, the applications it
# starts) is set up once for all its tests instead of once per test.
#   -D PROGRAM=<test program> -D OUTPUT=<file to write> -D TIMEOUT=<seconds>
#   -D LABEL=<label and resource lock>
#   -D ALONE=<suites whose tests run one per process, ;-separated>
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed: ${result}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(suite "")
macro(add_one name filter)
  string(APPEND content
    "add_test([=[${name}]=] [==[${PROGRAM}]==] [=[--gtest_filter=${filter}]=])\n"
    "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen "
    "RESOURCE_LOCK ${LABEL} LABELS ${LABEL} COST 1000 TIMEOUT ${TIMEOUT})\n")
endmacro()
foreach(line IN LISTS lines)
  # Suites start in the first column and end in a dot, their tests follow
  # indented; a parameterised one is followed by a comment with its value.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite IN_LIST ALONE)
      add_one("${suite}" "${suite}.*")
    endif()
  elseif(suite IN_LIST ALONE AND line MATCHES "^  ([A-Za-z0-9_/]+)")
    add_one("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${content}")
