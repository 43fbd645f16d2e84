# The /dev/shm check judges its own run's blocks only: it passes beside the hand-over blocks that
# a window run by another program and one of another run left, and fails on one its run left.
# It runs under a mark of its own, so that the blocks of the tests running beside it stay out.
#
# cmake -DCHECK=<shared_objects_check> -DWORK=<folder> -P SharedObjectsCheckTest.cmake
string(RANDOM LENGTH 10 ALPHABET 0123456789abcdef tag)
set(mark "check-${tag}")
file(MAKE_DIRECTORY "${WORK}")
set(snapshot "${WORK}/before-${tag}.txt")

set(foreign "Lustrane 7.0 ${tag} :99")
set(otherRun "Lustrane 7.0 ${tag} :98")
set(own "Lustrane 7.0 ${tag} :97")

# Fails, leaving none of the test's blocks behind.
function(fail text)
  foreach(name IN ITEMS "${foreign}" "${otherRun}" "${own}")
    execute_process(COMMAND ${CHECK} remove "${name}" OUTPUT_QUIET ERROR_QUIET)
  endforeach()
  file(REMOVE "${snapshot}")
  message(FATAL_ERROR "${text}")
endfunction()

function(check expected what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LUSTRANE_RUN=${mark} ${CHECK} ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result STREQUAL "${expected}")
    fail("${what}: status ${result}, not ${expected}:\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# A block left as a crashed process leaves it, by a process with the given environment.
function(leave name)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN} ${CHECK} leave "${name}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    fail("Could not leave the block \"${name}\" (${result})")
  endif()
endfunction()

check(0 "The snapshot" save "${snapshot}")
leave("${foreign}" --unset=LUSTRANE_RUN)
leave("${otherRun}" LUSTRANE_RUN=other-${tag})
check(0 "Beside another program's block and another run's" compare "${snapshot}")
leave("${own}" LUSTRANE_RUN=${mark})
check(1 "On a block of its own run" compare "${snapshot}")
if(NOT output MATCHES "left behind \\(now removed\\): /dev/shm/Lustrane_7.0_${tag}__97")
  fail("The check did not name its run's block:\n${output}")
endif()
if(output MATCHES ":9[89]|__9[89]")
  fail("The check judged a block not of its run:\n${output}")
endif()
check(0 "Once its block was removed" compare "${snapshot}")
# The others' blocks are theirs: the check left them where they were.
check(0 "Another program's block left in place" remove "${foreign}")
check(0 "Another run's block left in place" remove "${otherRun}")
check(3 "Its own block removed by the check" remove "${own}")
file(REMOVE "${snapshot}")
