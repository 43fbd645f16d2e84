# cmake -DROOT=<source dir> -P scripts/CheckLayout.cmake
#
# Checks the folder layout of the product code (every top-level folder with a CMakeLists.txt except
# tests and bench) and fails, listing every finding, when
#  - a folder includes a folder above it in kOrder, or a test or benchmark folder;
#  - two folders (sub-folders too, such as renderkit/raster and renderkit/fields) include each other;
#  - a source file is longer than kMaxLines lines, or a function in it longer than
#    kMaxFunctionLines (see FunctionLength.cmake for how functions are found);
#  - a product folder has no place in kOrder;
#  - a folder of product code (a sub-folder too) holds more than kMaxFilesPerFolder files besides its
#    CMakeLists.txt: a larger one mixes families that want folders of their own;
#  - a file of the window's folder (ui/) writes a four-character code: keys and effect codes
#    come from the effects' headers, so the window holds no list of its own;
#  - a file of ui/ other than the window's composition root (kGlobalReachToday) calls
#    currentGeneralFilter() or currentHostAdapter(): controls, scalers and dialogs take what they
#    need from the window (PanelHost) or their maker when they are made;
#  - a file of pixel code (kPixelFolders) calls a C maths function whose last bit follows the
#    processor (kVaryingMaths: the C library picks fused multiply-add variants by processor, or
#    builds on one); pixel code calls image/math/StableMath's instead, the same bits everywhere.
cmake_minimum_required(VERSION 3.25)

# Lowest first: a folder may include the ones before it, never one after it.
set(kOrder uninstaller platform image filter render renderkit effects app presets link plugin ui upload stats program hosts)
set(kMaxLines 1500)
set(kMaxFunctionLines 150)
set(kMaxFilesPerFolder 40)

# The one file of ui/ that may take the process's filter service: the window's composition
# root, where it receives it. Everything else in ui/ is handed what it needs.
set(kGlobalReachToday ui/window/FilterWindow.cpp)

# The product's pixels come from these folders; the processor must not move them.
set(kPixelFolders effects renderkit image render)
set(kVaryingMaths sin cos tan sincos asin acos atan atan2 sinh cosh tanh asinh acosh exp exp10 expm1 log log2
    log10 pow lgamma tgamma)
list(JOIN kVaryingMaths "|" varyingAlternatives)
# A call, std:: or bare, of a varying function or its float form (exp2 varies in its float form
# alone); not a member, nor another namespace's, nor a longer name.
set(kVaryingCall "(^|[^A-Za-z0-9_.>:]|std::)((${varyingAlternatives})f?|exp2f)[ \t]*\\(")
set(kStableMathFile image/math/StableMath.cpp) # beyond its range it hands back to the library

include("${CMAKE_CURRENT_LIST_DIR}/FunctionLength.cmake")

# Each call in text of a maths function whose last bit follows the processor, as "LINE: NAME",
# comments aside.
function(varying_calls text out)
  set(found)
  string(REGEX REPLACE "//[^\n]*" "" code "${text}")
  if(code MATCHES "${kVaryingCall}")
    # One list item a line: the list's own separators and brackets out of the way first.
    string(REGEX REPLACE "[][;]" " " code "${code}")
    string(REPLACE "\n" ";" lines "${code}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      string(REGEX MATCHALL "${kVaryingCall}" hits "${line}")
      foreach(hit IN LISTS hits)
        string(REGEX MATCH "[a-z0-9]+[ \t]*\\($" name "${hit}")
        string(REGEX REPLACE "[ \t]*\\($" "" name "${name}")
        list(APPEND found "${number}: ${name}")
      endforeach()
    endforeach()
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "usage: cmake -DROOT=<source dir> -P CheckLayout.cmake")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(findings)
macro(finding text)
  list(APPEND findings "${text}")
endmacro()

file(GLOB entries LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
set(folders)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${ROOT}/${entry}" AND EXISTS "${ROOT}/${entry}/CMakeLists.txt"
     AND NOT entry MATCHES "^(tests|bench)$")
    list(APPEND folders "${entry}")
    if(NOT entry IN_LIST kOrder)
      finding("${entry}/ is a product folder without a place in the order of folders (kOrder in scripts/CheckLayout.cmake)")
    endif()
  endif()
endforeach()

foreach(folder IN LISTS folders)
  file(GLOB_RECURSE subFolders LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/${folder}/*")
  foreach(dir IN ITEMS "${folder}" ${subFolders})
    if(NOT IS_DIRECTORY "${ROOT}/${dir}")
      continue()
    endif()
    file(GLOB inside LIST_DIRECTORIES false RELATIVE "${ROOT}/${dir}" "${ROOT}/${dir}/*")
    list(REMOVE_ITEM inside "CMakeLists.txt")
    list(LENGTH inside count)
    if(count GREATER kMaxFilesPerFolder)
      finding("${dir}/ holds ${count} files, more than ${kMaxFilesPerFolder}: give its families folders of their own")
    endif()
  endforeach()
endforeach()

# Folder-to-folder include edges, "from|to", each with the first include that made it.
set(edges)
foreach(folder IN LISTS folders)
  list(FIND kOrder "${folder}" rank)
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp"
       "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.cc" "${ROOT}/${folder}/*.c")
  list(SORT files)
  foreach(file IN LISTS files)
    file(READ "${ROOT}/${file}" text)
    string(REGEX MATCHALL "\n" newlines "${text}")
    list(LENGTH newlines lines)
    if(NOT text STREQUAL "" AND NOT text MATCHES "\n$")
      math(EXPR lines "${lines} + 1")
    endif()
    if(lines GREATER kMaxLines)
      finding("${file} has ${lines} lines, more than ${kMaxLines}")
    endif()
    set(longOnes "")
    if(lines GREATER kMaxFunctionLines) # a shorter file holds no longer function
      long_functions("${text}" ${kMaxFunctionLines} longOnes)
    endif()
    foreach(longOne IN LISTS longOnes)
      string(REPLACE "|" ";" parts "${longOne}")
      list(GET parts 0 at)
      list(GET parts 1 name)
      list(GET parts 2 length)
      finding("${file}:${at}: ${name} has ${length} lines, more than ${kMaxFunctionLines}")
    endforeach()
    if(folder STREQUAL "ui" AND text MATCHES "fourCC\\(\"")
      finding("${file} writes a four-character code; take it from the effect's header")
    endif()
    if(folder STREQUAL "ui" AND text MATCHES "current(GeneralFilter|HostAdapter)\\(" AND NOT file IN_LIST kGlobalReachToday)
      finding("${file} reaches for the current filter service or host, which the window (PanelHost) hands over instead")
    endif()
    if(folder IN_LIST kPixelFolders AND NOT file STREQUAL kStableMathFile)
      varying_calls("${text}" calls)
      foreach(call IN LISTS calls)
        finding("${file}:${call}(), whose last bit follows the processor: call image/math/StableMath's instead")
      endforeach()
    endif()

    get_filename_component(fromDir "${file}" DIRECTORY)
    file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" path "${line}")
      string(REGEX REPLACE "/.*$" "" top "${path}")
      if(top MATCHES "^(tests|bench)$")
        finding("${file} includes ${path}: product code never includes test or benchmark code")
        continue()
      endif()
      if(NOT top IN_LIST folders)
        continue() # beside the including file, or a library's header
      endif()
      list(FIND kOrder "${top}" includedRank)
      if(rank GREATER_EQUAL 0 AND includedRank GREATER rank)
        finding("${file} includes ${path}: ${folder}/ never includes ${top}/, which is above it")
      endif()
      get_filename_component(toDir "${path}" DIRECTORY)
      if(NOT toDir STREQUAL fromDir)
        set(edge "${fromDir}|${toDir}")
        if(NOT edge IN_LIST edges)
          list(APPEND edges "${edge}")
          string(MAKE_C_IDENTIFIER "${edge}" id)
          set(example_${id} "${file} includes ${path}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

# Each pair once: from the edge whose folder sorts first.
foreach(edge IN LISTS edges)
  string(REPLACE "|" ";" ends "${edge}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  if(from STRLESS to AND "${to}|${from}" IN_LIST edges)
    string(MAKE_C_IDENTIFIER "${edge}" there)
    string(MAKE_C_IDENTIFIER "${to}|${from}" back)
    finding("${from}/ and ${to}/ include each other: ${example_${there}}, and ${example_${back}}")
  endif()
endforeach()

if(findings)
  list(LENGTH findings count)
  list(JOIN findings "\n  " text)
  message(FATAL_ERROR "The folder layout has ${count} finding(s):\n  ${text}")
endif()
list(LENGTH folders folderCount)
message(STATUS "Folder layout: ${folderCount} product folders, includes point one way, folders within ${kMaxFilesPerFolder} files, files within ${kMaxLines} lines, functions within ${kMaxFunctionLines}")
