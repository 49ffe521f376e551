# A test program's CTest entries, one per test suite (a fixture's or a name's cases together),
# listed from the program just before the run, as gtest_discover_tests does it per case.
#
# Why per suite: every process of a test program starts by loading the shared core and the
# toolkit's libraries and binding about 300,000 symbols, about 80 ms of CPU before its first test.
# The programs whose cases need nothing of their own (no display, no session) ran 2,800 cases, one
# process each: a third of the suite's CPU on two cores. Their 950 or so suites keep the run's
# spread over the cores and name what failed. A suite's cases run in one process, in their order,
# as `build/tests/<program>` runs them all; `--gtest_filter` picks one case by hand.
#
# The entry's name is "<program>:<Suite>": two programs can each have a suite of one name.

# kestrova_suite_tests(<target>): call in the folder whose tests these are.
function(kestrova_suite_tests target)
  set(_tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(_include "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  set(_lister "${PROJECT_SOURCE_DIR}/cmake/KestrovaTestSuites.cmake")
  # Listed again only when the program (or this file's rules) is newer than the list.
  file(GENERATE OUTPUT "${_include}" CONTENT
"if(EXISTS [==[$<TARGET_FILE:${target}>]==])
  if(NOT EXISTS [==[${_tests_file}]==] OR
     NOT [==[${_tests_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR
     NOT [==[${_tests_file}]==] IS_NEWER_THAN [==[${_lister}]==])
    include([==[${_lister}]==])
    kestrova_write_suite_tests([==[$<TARGET_FILE:${target}>]==] [==[${target}]==]
      [==[${CMAKE_CURRENT_BINARY_DIR}]==] [==[${_tests_file}]==])
  endif()
  include([==[${_tests_file}]==])
else()
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
endfunction()

# Run by CTest (script mode): lists the program's suites and writes one entry for each.
function(kestrova_write_suite_tests exe name workdir out)
  execute_process(COMMAND "${exe}" --gtest_list_tests
    WORKING_DIRECTORY "${workdir}" TIMEOUT 60
    OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    # A program that cannot list its tests fails as one entry, with what it said.
    file(WRITE "${out}" "add_test([==[${name}_LIST_FAILED]==] \"${CMAKE_COMMAND}\" -E echo\n"
      "  [==[${name} --gtest_list_tests: ${_rc} ${_errors}]==])\n"
      "set_tests_properties([==[${name}_LIST_FAILED]==] PROPERTIES WILL_FAIL TRUE)\n")
    return()
  endif()
  set(_script "")
  string(REPLACE "\n" ";" _lines "${_listing}")
  foreach(_line IN LISTS _lines)
    # A suite's line starts in the first column and ends its name with a dot (a typed suite adds
    # "  # TypeParam = ..."); its cases follow indented. Anything else (gtest_main's greeting)
    # is neither.
    if(NOT _line MATCHES "^([^ #][^ ]*)\\.( |$)")
      continue()
    endif()
    set(_suite "${CMAKE_MATCH_1}")
    if(_suite MATCHES "^DISABLED_")
      continue()
    endif()
    string(APPEND _script
      "add_test([==[${name}:${_suite}]==] [==[${exe}]==] [==[--gtest_filter=${_suite}.*]==])\n"
      "set_tests_properties([==[${name}:${_suite}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==])\n")
  endforeach()
  file(WRITE "${out}" "${_script}")
endfunction()
