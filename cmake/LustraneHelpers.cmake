# lustrane_library(<name> [DEPS <targets>...])
# A static library named lustrane_<name> from every source in the current
# folder and its sub-folders. Sources are globbed so that adding a file does
# not mean editing a list.
function(lustrane_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(lustrane_${name} STATIC ${sources})
  target_include_directories(lustrane_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(lustrane_${name} PUBLIC ${ARG_DEPS})
  set_target_properties(lustrane_${name} PROPERTIES AUTOMOC ON)
endfunction()

# lustrane_test(<folder> [DEPS <targets>...])
# One GoogleTest executable per folder under tests/, labelled with the folder.
# TIMEOUT (seconds) bounds every test of the folder; EXCLUDE drops sources matching
# a pattern (a sub-folder with an executable of its own).
function(lustrane_test folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS;EXCLUDE" ${ARGN})
  set(timeout)
  if(ARG_TIMEOUT)
    set(timeout TIMEOUT ${ARG_TIMEOUT})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  string(REPLACE "/" "_" exe "test_${folder}")
  add_executable(${exe} ${sources})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} lustrane_test_main GTest::gtest GTest::gmock)
  set_target_properties(${exe} PROPERTIES AUTOMOC ON)
  if(LUSTRANE_PCH)
    # Every test parses gtest and Qt's core; parsing them once per executable
    # is most of what a build of the tests costs.
    set(pch <gtest/gtest.h> <gmock/gmock.h> <QString> <QVariant> <QObject> <QDir> <QFile> <vector> <memory>
        <functional> <algorithm> <cmath>)
    if("lustrane_ui" IN_LIST ARG_DEPS)
      list(APPEND pch <QtWidgets> <QTest> <QSignalSpy>)
    endif()
    target_precompile_headers(${exe} PRIVATE ${pch})
  endif()
  if(LUSTRANE_SANITIZE)
    # Test sources are large tables of cases: unoptimised they compile in about
    # half the time, and the code they test keeps its own level.
    target_compile_options(${exe} PRIVATE -O0)
  endif()
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${folder} ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${timeout}
    DISCOVERY_TIMEOUT 60)
endfunction()
