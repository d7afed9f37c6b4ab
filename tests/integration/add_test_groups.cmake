# Included by CTest (TEST_INCLUDE_FILES) before it runs anything: adds one
# CTest test per group the integration program lists (test_groups.h), with
# the group's filter and the number of tests it must run. The list is made
# again whenever the program or these settings are newer than it.
#
# Expects EXE, LIST_FILE, PREFIX, TIMEOUT (seconds per test), LABELS and
# ENVIRONMENT to be set by the including file.
if(NOT EXISTS "${EXE}")
  add_test("${PREFIX}${TARGET}_NOT_BUILT" "${EXE}")
  return()
endif()
if(NOT EXISTS "${LIST_FILE}" OR "${EXE}" IS_NEWER_THAN "${LIST_FILE}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${LIST_FILE}"
   OR "${CMAKE_PARENT_LIST_FILE}" IS_NEWER_THAN "${LIST_FILE}")
  execute_process(COMMAND "${EXE}" --orvantis_list_groups
    OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${EXE} --orvantis_list_groups failed (${status}): ${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(script "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 name)
    list(GET fields 1 filter)
    list(GET fields 2 count)
    math(EXPR timeout "${TIMEOUT} * ${count}")
    # The doubled display's pictures copied from the view have come out with
    # a black band when another test drew on the shared X server at the same
    # time (never alone, even with both cores busy): it runs alone.
    set(serial FALSE)
    if(name MATCHES "DoubledDisplay")
      set(serial TRUE)
    endif()
    string(APPEND script
      "add_test([==[${PREFIX}${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==]"
      " --orvantis_expect_tests=${count})\n"
      "set_tests_properties([==[${PREFIX}${name}]==] PROPERTIES TIMEOUT ${timeout}"
      " RUN_SERIAL ${serial} LABELS [==[${LABELS}]==] ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
  endforeach()
  file(WRITE "${LIST_FILE}" "${script}")
endif()
include("${LIST_FILE}")
