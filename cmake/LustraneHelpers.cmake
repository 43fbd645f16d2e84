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
  lustrane_batch_sources(lustrane_${name} units)
  lustrane_library_pch(lustrane_${name} ${units} ${ARG_DEPS})
endfunction()

# lustrane_links_to(<out> <library> <deps>...)
# Whether <deps>, or the libraries they link, include <library>.
function(lustrane_links_to out library)
  set(pending ${ARGN})
  set(seen)
  set(found OFF)
  while(pending)
    list(POP_FRONT pending dep)
    if(dep STREQUAL library)
      set(found ON)
      break()
    endif()
    if(TARGET ${dep} AND NOT dep IN_LIST seen)
      list(APPEND seen ${dep})
      get_target_property(more ${dep} INTERFACE_LINK_LIBRARIES)
      if(more)
        list(APPEND pending ${more})
      endif()
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# lustrane_library_pch(<target> <units> <deps>...)
# The standard library and the Qt modules a library links are parsed once for
# the library instead of once for each of its <units> compiled files. Making
# the header costs about what four files spend parsing it, so a library of
# fewer files goes without.
function(lustrane_library_pch target units)
  if(NOT LUSTRANE_PCH OR units LESS 4)
    return()
  endif()
  set(pch <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <map> <memory> <mutex>
      <optional> <string> <utility> <vector>)
  lustrane_links_to(core Qt5::Core ${ARGN})
  lustrane_links_to(gui Qt5::Gui ${ARGN})
  lustrane_links_to(widgets Qt5::Widgets ${ARGN})
  if(core)
    list(APPEND pch <QByteArray> <QDir> <QFile> <QHash> <QList> <QMap> <QObject> <QString> <QStringList>
        <QVariant> <QVector>)
  endif()
  if(gui)
    list(APPEND pch <QColor> <QImage> <QPainter>)
  endif()
  if(widgets)
    list(APPEND pch <QtWidgets>)
  endif()
  target_precompile_headers(${target} PRIVATE ${pch})
endfunction()

# lustrane_batch_sources(<target> <units>)
# With LUSTRANE_UNITY, compiles the target's sources in batches of
# LUSTRANE_UNITY_BATCH files: most of a file's compile time is the headers it
# shares with its neighbours. A source that cannot share a batch (a file-wide
# pragma, or a local name its neighbours also use) is listed in
# LUSTRANE_UNITY_SKIP as a path relative to the project, or its folder is.
# Sets <units> to the number of files the compiler is then given.
function(lustrane_batch_sources target units)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(NOT LUSTRANE_UNITY)
    set(${units} ${count} PARENT_SCOPE)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LUSTRANE_UNITY_BATCH})
  # In a batch every source is an included file, and GCC takes a type from an
  # anonymous namespace in an included file for one that a header leaks.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
  set(alone 0)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    foreach(skip IN LISTS LUSTRANE_UNITY_SKIP)
      # An entry ending in / names a folder.
      string(LENGTH "${skip}" length)
      string(SUBSTRING "${relative}" 0 ${length} head)
      if(relative STREQUAL skip OR (skip MATCHES "/$" AND head STREQUAL skip))
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        math(EXPR alone "${alone} + 1")
        break()
      endif()
    endforeach()
  endforeach()
  math(EXPR batched "${alone} + (${count} - ${alone} + ${LUSTRANE_UNITY_BATCH} - 1) / ${LUSTRANE_UNITY_BATCH}")
  set(${units} ${batched} PARENT_SCOPE)
endfunction()

# lustrane_test(<folder> [DEPS <targets>...])
# One GoogleTest executable per folder under tests/, labelled with the folder.
# TIMEOUT (seconds) bounds every test of the folder; EXCLUDE drops sources matching
# a pattern (a sub-folder with an executable of its own); ELSEWHERE names suites that
# a test of their own runs (see lustrane_test_groups).
function(lustrane_test folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS;EXCLUDE;ELSEWHERE" ${ARGN})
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
  lustrane_batch_sources(${exe} units)
  if(LUSTRANE_PCH AND NOT units LESS 4)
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
  lustrane_test_groups(${exe} LABELS ${folder} ${timeout}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" "LUSTRANE_ALL_SKIPPED_EXIT=77" ELSEWHERE ${ARG_ELSEWHERE})
endfunction()
