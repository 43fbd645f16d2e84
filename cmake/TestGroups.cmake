# Registers a GoogleTest executable's tests with CTest in groups: the tests of
# one suite, a few at a time, share a process. Each process of a sanitizer
# build pays for its start and its leak scan at exit, about as much as a small
# test; one process per test made that most of the suite's time.
#
# lustrane_test_groups(<target> LABELS <labels> [TIMEOUT <seconds per test>]
#                      [ENVIRONMENT <var=value>...] [ELSEWHERE <suite>...])
#
# ELSEWHERE names suites that a test of their own runs (under a display, say):
# they get no group, so the run lists no skipped copy of them.
#
# The groups are named <suite>, or <suite>:<n> when a suite is split, and are
# listed from the built executable when CTest starts, as gtest_discover_tests'
# PRE_TEST mode does. Running the executable with --gtest_filter still picks
# single tests.
if(NOT CMAKE_SCRIPT_MODE_FILE)
set(LUSTRANE_TEST_GROUPS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
set(LUSTRANE_TEST_GROUP_SIZE 6 CACHE STRING "Tests of one suite that share a process")
# Every test runs with the run's mark in LUSTRANE_RUN, which the shared blocks it makes record,
# so that the run's /dev/shm check (tests/run) judges its own blocks only. One mark a build
# tree keeps the runs of two trees on one machine apart.
string(MD5 LUSTRANE_RUN_MARK "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${LUSTRANE_RUN_MARK}" 0 16 LUSTRANE_RUN_MARK)
set(LUSTRANE_RUN_MARK "ctest-${LUSTRANE_RUN_MARK}")

function(lustrane_test_groups target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS;ENVIRONMENT;ELSEWHERE" ${ARGN})
  set(timeout ${ARG_TIMEOUT})
  if(NOT timeout)
    set(timeout 1500)
  endif()
  # The listing is named after what shapes it, so that a change of these lists it again.
  file(MD5 "${LUSTRANE_TEST_GROUPS_SCRIPT}" script_hash)
  string(MD5 shape "${script_hash};${ARG_LABELS};${ARG_ENVIRONMENT};${ARG_ELSEWHERE};${ARG_TIMEOUT};${LUSTRANE_TEST_GROUP_SIZE};${LUSTRANE_RUN_MARK}")
  string(SUBSTRING "${shape}" 0 8 shape)
  set(listed "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups_${shape}.cmake")
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups_include.cmake")
  # Lists travel to the script with | between their items.
  string(REPLACE ";" "|" labels "${ARG_LABELS}")
  string(REPLACE ";" "|" environment "${ARG_ENVIRONMENT}")
  string(REPLACE ";" "|" elsewhere "${ARG_ELSEWHERE}")
  file(GENERATE OUTPUT "${include}" CONTENT
"set(exe \"$<TARGET_FILE:${target}>\")
set(listed \"${listed}\")
if(NOT EXISTS \"\${exe}\")
  # Not built (a build of some targets only): one failing test stands for its tests, so
  # that a run that selects them says so and one that selects others runs as it is.
  add_test(${target}.NotBuilt \"${CMAKE_COMMAND}\" -E echo \"${target} is not built\")
  set_tests_properties(${target}.NotBuilt PROPERTIES LABELS \"${ARG_LABELS}\" WILL_FAIL ON)
  return()
endif()
if(NOT EXISTS \"\${listed}\" OR \"\${exe}\" IS_NEWER_THAN \"\${listed}\")
  execute_process(COMMAND \"${CMAKE_COMMAND}\" -DEXE=\${exe} -DOUT=\${listed}
    \"-DLABELS=${labels}\" \"-DENVIRONMENT=${environment}\" \"-DELSEWHERE=${elsewhere}\" -DTIMEOUT=${timeout}
    -DGROUP=${LUSTRANE_TEST_GROUP_SIZE} -DRUN_MARK=${LUSTRANE_RUN_MARK} -P \"${LUSTRANE_TEST_GROUPS_SCRIPT}\"
    RESULT_VARIABLE listing)
  if(NOT listing EQUAL 0)
    message(FATAL_ERROR \"Could not list the tests of \${exe}\")
  endif()
endif()
include(\"\${listed}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()

return()
endif()

# Script mode: list the tests of EXE and write OUT.
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}): ${errors}")
endif()

function(quoted out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "$" "\\$" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" LABELS "${LABELS}")
string(REPLACE "|" ";" ENVIRONMENT "${ENVIRONMENT}")
string(REPLACE "|" ";" ELSEWHERE "${ELSEWHERE}")
set(script "")
set(suites "")
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
foreach(line IN LISTS lines)
  # A parameterised test or a typed suite carries its parameter as a comment.
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^  +([^ ]+)$")
    set(name "${CMAKE_MATCH_1}")
    if(suite AND NOT suite MATCHES "^DISABLED_" AND NOT name MATCHES "^DISABLED_")
      list(APPEND "tests_${suite}" "${name}")
    endif()
  elseif(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
  endif()
endforeach()

foreach(suite IN LISTS suites)
  set(tests ${tests_${suite}})
  list(LENGTH tests count)
  list(FIND ELSEWHERE "${suite}" elsewhere)
  if(count EQUAL 0 OR NOT elsewhere EQUAL -1)
    continue()
  endif()
  math(EXPR parts "(${count} + ${GROUP} - 1) / ${GROUP}")
  set(part 0)
  while(tests)
    math(EXPR part "${part} + 1")
    set(filter "")
    set(size 0)
    while(tests AND size LESS GROUP)
      list(POP_FRONT tests name)
      if(filter)
        string(APPEND filter ":")
      endif()
      string(APPEND filter "${suite}.${name}")
      math(EXPR size "${size} + 1")
    endwhile()
    if(parts EQUAL 1)
      set(group "${suite}")
      set(filter "${suite}.*")
    else()
      set(group "${suite}:${part}")
    endif()
    math(EXPR seconds "${TIMEOUT} * ${size}")
    quoted(qgroup "${group}")
    quoted(qexe "${EXE}")
    quoted(qfilter "--gtest_filter=${filter}")
    quoted(qlabels "${LABELS}")
    string(APPEND script "add_test(${qgroup} ${qexe} ${qfilter})\n")
    string(APPEND script "set_tests_properties(${qgroup} PROPERTIES LABELS ${qlabels} TIMEOUT ${seconds}"
                         " SKIP_RETURN_CODE 77 FIXTURES_REQUIRED SharedObjects"
                         " ENVIRONMENT_MODIFICATION LUSTRANE_RUN=set:${RUN_MARK}")
    if(ENVIRONMENT)
      quoted(qenv "${ENVIRONMENT}")
      string(APPEND script " ENVIRONMENT ${qenv}")
    endif()
    string(APPEND script ")\n")
  endwhile()
endforeach()
file(WRITE "${OUT}" "${script}")
