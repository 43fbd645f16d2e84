# cmake -DCHECK=<scripts/CheckLayout.cmake> -DWORK=<scratch folder> -P CheckLayoutTest.cmake
#
# Small source trees, each clean or with faults, and what the layout check must say of them.
cmake_minimum_required(VERSION 3.25)

if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DCHECK=<CheckLayout.cmake> -DWORK=<folder> -P CheckLayoutTest.cmake")
endif()

set(failures)

# A tree with the product folders the check orders, and nothing in them yet.
function(new_tree name)
  set(root "${WORK}/${name}")
  file(REMOVE_RECURSE "${root}")
  foreach(folder IN ITEMS platform image filter render renderkit effects app presets program tests bench)
    file(WRITE "${root}/${folder}/CMakeLists.txt" "")
  endforeach()
endfunction()

function(put tree path text)
  file(WRITE "${WORK}/${tree}/${path}" "${text}")
endfunction()

# Runs the check on tree; it must pass when no finding is expected, else fail and name each one.
function(expect tree)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DROOT=${WORK}/${tree}" -P "${CHECK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(said "${out}${err}")
  if(ARGN STREQUAL "")
    if(NOT rc EQUAL 0)
      list(APPEND failures "${tree}: expected to pass, but the check said:\n${said}")
    endif()
  else()
    if(rc EQUAL 0)
      list(APPEND failures "${tree}: expected to fail, but the check passed")
    endif()
    foreach(text IN LISTS ARGN)
      string(FIND "${said}" "${text}" at)
      if(at EQUAL -1)
        list(APPEND failures "${tree}: expected \"${text}\" in:\n${said}")
      endif()
    endforeach()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

string(REPEAT "int x;\n" 1500 longest)
string(APPEND longer "${longest}" "int y;\n")

# Downward includes, one-way includes between sub-folders, library headers, includes beside the
# file, a commented-out include, the longest allowed file, and tests and benchmarks that include
# anything.
new_tree(clean)
put(clean image/Image.h "#pragma once\n")
put(clean render/Render.cpp "#include \"render/Render.h\"\n#include \"image/Image.h\"\n#include <QString>\n#include \"Local.h\"\n")
put(clean renderkit/fields/Field.h "#include \"renderkit/raster/Line.h\"\n")
put(clean renderkit/raster/Line.h "#include \"image/Image.h\"\n")
put(clean program/main.cpp "#include \"presets/Reader.h\"\n  #  include <app/App.h>\n")
put(clean platform/Note.h "// #include \"program/main.h\"\n")
put(clean app/Longest.cpp "${longest}")
put(clean tests/app/Test.cpp "#include \"program/main.h\"\n${longer}")
put(clean bench/app/Bench.cpp "#include \"program/main.h\"\n")
put(clean resources/Big.h "${longer}")
expect(clean)

new_tree(upward)
put(upward image/Bad.cpp "#include \"image/Image.h\"\n#include \"render/Render.h\"\n")
put(upward renderkit/raster/Quads.cpp "#include \"effects/frame/Frame.h\"\n")
expect(upward "image/Bad.cpp includes render/Render.h: image/ never includes render/"
       "renderkit/raster/Quads.cpp includes effects/frame/Frame.h: renderkit/ never includes effects/"
       "2 finding(s)")

new_tree(mutual)
put(mutual renderkit/fields/Cells.h "#include \"renderkit/raster/Line.h\"\n")
put(mutual renderkit/raster/Stripes.cpp "#include \"renderkit/fields/Noise.h\"\n")
expect(mutual "renderkit/fields/ and renderkit/raster/ include each other: renderkit/fields/Cells.h includes renderkit/raster/Line.h, and renderkit/raster/Stripes.cpp includes renderkit/fields/Noise.h"
       "1 finding(s)")

new_tree(long)
put(long app/Long.cpp "${longer}")
put(long effects/frame/NoNewlineAtEnd.h "${longest}int z;")
expect(long "app/Long.cpp has 1501 lines" "effects/frame/NoNewlineAtEnd.h has 1501 lines" "2 finding(s)")

# Function bodies, from the first line of the declaration: 150-line ones pass and longer ones are
# found, whether at file level, in a namespace or inside a class; lambdas and local types count with the function that holds them;
# braces in comments, strings, characters and macros count for nothing; tables are data, not code.
string(REPEAT "    x += 1;\n" 148 body148)
string(APPEND body149 "${body148}" "    x += 1;\n")
string(REPEAT "    x += 1;\n" 143 body143)
set(tricks "    // an unmatched { in a comment\n    const char* s = \"}{\\\"{\";\n    char c = '{';\n    /* } and\n { */\n")
new_tree(functions)
put(functions image/Fit.cpp "int longest(int x) {\n${body148}}\n")
put(functions render/Tricks.cpp "#define OPEN {\n#define CLOSE \\\n    }\nint f(int x) {\n${tricks}${body143}}\n")
put(functions renderkit/Table.cpp "const int kTable[] = {\n${body149}${body149}};\nenum class Kind {\n${body149}};\n")
put(functions app/Long.cpp "namespace app {\nnamespace {\n\ntemplate <class T>\nT longer(T x)\n{\n${body148}}\n} // namespace\n}\n")
put(functions effects/frame/Member.h "#pragma once\nstruct Task : Base<int> {\n    void run() const {\n        auto step = [&](int x) {\n${body148}        }\n    }\n    int small() { return 1; }\n}\n")
put(functions presets/Tricks.cpp "extern \"C\" {\n__attribute__((target(\"avx2\"))) int g(int x) {\n${tricks}${body149}}\n}\n")
expect(functions "app/Long.cpp:4: longer has 152 lines, more than 150"
       "effects/frame/Member.h:3: run has 152 lines"
       "presets/Tricks.cpp:2: g has 156 lines"
       "3 finding(s)")

new_tree(unplaced)
put(unplaced elsewhere/CMakeLists.txt "")
expect(unplaced "elsewhere/ is a product folder without a place in the order of folders")

new_tree(testcode)
put(testcode app/App.cpp "#include \"tests/support/Fixture.h\"\n")
expect(testcode "app/App.cpp includes tests/support/Fixture.h: product code never includes test or benchmark code")

# Forty files beside a folder's CMakeLists.txt pass, in a sub-folder too; the forty-first is
# named, and test folders are not product code.
new_tree(crowded)
foreach(i RANGE 1 40)
  put(crowded image/File${i}.h "#pragma once\n")
  put(crowded renderkit/fields/Field${i}.h "#pragma once\n")
  put(crowded tests/image/Test${i}.cpp "")
endforeach()
put(crowded tests/image/Test41.cpp "")
expect(crowded)
put(crowded renderkit/fields/Field41.h "#pragma once\n")
expect(crowded "renderkit/fields/ holds 41 files, more than 40" "1 finding(s)")

# ui/ takes the process's filter service only in the window's composition root; a file that
# used to reach for it (the preview's tile, a scaler) is caught like any new one.
new_tree(reach)
put(reach ui/CMakeLists.txt "")
put(reach ui/window/FilterWindow.cpp "m_general = currentGeneralFilter();\n")
expect(reach)
put(reach ui/preview/PreviewTile.cpp "auto* general = currentGeneralFilter();\n")
put(reach ui/controls/widgets/SliderScaler.cpp "IHostAdapter* host = currentHostAdapter();\n")
expect(reach "ui/preview/PreviewTile.cpp reaches for the current filter service or host"
       "ui/controls/widgets/SliderScaler.cpp reaches for the current filter service or host" "2 finding(s)")

# Pixel code calls no maths whose last bit follows the processor, std:: or bare, double or float;
# comments, members, other namespaces, longer names, the functions that never vary and code
# outside the pixel folders pass, and so does the stable maths' own fallback.
new_tree(maths)
put(maths effects/frame/Waves.cpp "double f(double x) {\n    return std::sin(x) + std::pow(x, 2.0);\n}\n")
put(maths renderkit/shading/Glow.h "inline float g(float x) { return expf(-x) * std::atan2f (x, 1.0f); }\n")
put(maths image/blur/Taps.cpp "// exp(-x²) and std::log(x) in a comment\nauto a = table[std::exp2f(x)];\nauto b = std::exp2(x) + std::sqrt(x) + std::floor(x) + std::log1p(x) + std::hypot(x, y);\nauto c = noise.exp(x) + p->log(x) + ns::cos(x) + stableCos(x) + mylog(x) + expand(x);\n")
put(maths image/math/StableMath.cpp "double h(double x) { return std::sin(x); }\n")
put(maths render/Pyramid.cpp "int levels(float s) { return int(log2f(s)); }\n")
put(maths app/Timing.cpp "double t = std::exp(-x);\n")
expect(maths "effects/frame/Waves.cpp:2: sin(), whose last bit follows the processor"
       "effects/frame/Waves.cpp:2: pow()" "renderkit/shading/Glow.h:1: expf()" "renderkit/shading/Glow.h:1: atan2f()"
       "image/blur/Taps.cpp:2: exp2f()" "render/Pyramid.cpp:1: log2f()" "6 finding(s)")

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
