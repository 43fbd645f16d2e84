# include(FunctionLength.cmake), then long_functions(<text> <max lines> <result variable>)
#
# Finds the function bodies of one C++ source text that are longer than a number of lines, from the
# line where the function's declaration starts to its closing brace, by counting braces once
# comments, string and character literals and preprocessor lines are blanked out. A brace after
# namespace, class, struct, union or extern "C" opens a scope whose members are looked at one by
# one; a brace after a parenthesis opens a function (lambdas inside it belong to it); any other
# brace (an initializer, an enum) is data and never counted. Sets the result to a list of
# "line|name|lines".
function(long_functions text maxLines result)
  # Blank out what may hold braces without being code, keeping every newline for line numbers.
  string(REPLACE "\\\n" "\n#" text "${text}")  # continued macro lines become preprocessor lines
  string(REPLACE ";" "`" text "${text}")       # CMake lists split at semicolons
  string(REPLACE "[" "(" text "${text}")        # and treat brackets specially
  string(REPLACE "]" ")" text "${text}")
  string(REGEX REPLACE "'(\\\\[^'\n]+|[^'\\\\\n])'" "''" text "${text}")
  string(REGEX REPLACE "\"([^\"\\\\\n]|\\\\.)*\"" "\"\"" text "${text}")
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "(^|\n)[ \t]*#[^\n]*" "\\1" text "${text}")
  string(FIND "${text}" "/*" at)
  while(NOT at EQUAL -1)
    string(SUBSTRING "${text}" 0 ${at} before)
    math(EXPR from "${at} + 2")
    string(SUBSTRING "${text}" ${from} -1 rest)
    string(FIND "${rest}" "*/" end)
    if(end EQUAL -1)
      set(comment "${rest}")
      set(rest "")
    else()
      string(SUBSTRING "${rest}" 0 ${end} comment)
      math(EXPR end "${end} + 2")
      string(SUBSTRING "${rest}" ${end} -1 rest)
    endif()
    string(REGEX REPLACE "[^\n]" "" newlines "${comment}")
    set(text "${before} ${newlines}${rest}")
    string(FIND "${text}" "/*" at)
  endwhile()

  # Pieces of text, each ending at a brace, a semicolon or a newline.
  string(REGEX MATCHALL "[^{}`\n]*[{}`\n]" pieces "${text}")
  set(line 1)
  set(head "")
  set(headLine 0)
  set(stack "")        # one entry per open brace: scope, data, or the start of a function
  set(inFunction 0)    # depth of the open function's body, 0 outside one
  set(data 0)         # depth of the open initializer, 0 outside one
  set(depth 0)
  set(found "")
  foreach(piece IN LISTS pieces)
    string(REGEX MATCH ".$" mark "${piece}")
    string(REGEX REPLACE ".$" "" code "${piece}")
    if(headLine EQUAL 0 AND code MATCHES "[^ \t\r]")
      set(headLine ${line})
    endif()
    string(APPEND head " ${code}")
    if(mark STREQUAL "\n")
      math(EXPR line "${line} + 1")
      continue()
    endif()
    if(mark STREQUAL "{")
      math(EXPR depth "${depth} + 1")
      if(inFunction GREATER 0 OR data GREATER 0)
        list(APPEND stack "inner")
      elseif(head MATCHES "(^|[^A-Za-z0-9_])(namespace|class|struct|union)([ \t][^=()]*)?$"
             OR head MATCHES "(^|[^A-Za-z0-9_])extern[ \t]*\"\"[ \t]*$")
        list(APPEND stack "scope")
      elseif(head MATCHES "\\)" AND NOT head MATCHES "=[ \t\r]*$"
             AND NOT head MATCHES "(^|[^A-Za-z0-9_])enum[ \t]")
        # The name without attributes or template arguments: DistanceTransform::computeBand.
        string(REGEX REPLACE "__attribute__[ \t]*\\(\\(([^()]|\\([^()]*\\))*\\)\\)" "" bare "${head}")
        string(REGEX REPLACE "<[^<>()]*>" "" bare "${bare}")
        string(REGEX REPLACE "<[^<>()]*>" "" bare "${bare}")
        if(bare MATCHES "(operator[^A-Za-z0-9_ \t]+|[A-Za-z_~][A-Za-z0-9_:~]*)[ \t]*\\(")
          set(name "${CMAKE_MATCH_1}")
        else()
          set(name "a lambda")
        endif()
        if(headLine EQUAL 0)
          set(headLine ${line})
        endif()
        list(APPEND stack "function|${headLine}|${name}")
        set(inFunction ${depth})
      else()
        list(APPEND stack "data")
        set(data ${depth})
      endif()
    elseif(mark STREQUAL "}" AND depth GREATER 0)
      list(POP_BACK stack open)
      if(open MATCHES "^function\\|([0-9]+)\\|(.*)$")
        math(EXPR lines "${line} - ${CMAKE_MATCH_1} + 1")
        if(lines GREATER maxLines)
          list(APPEND found "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|${lines}")
        endif()
        set(inFunction 0)
      elseif(open STREQUAL "data" AND data EQUAL depth)
        set(data 0)
      endif()
      math(EXPR depth "${depth} - 1")
    endif()
    set(head "")
    set(headLine 0)
  endforeach()
  set(${result} "${found}" PARENT_SCOPE)
endfunction()
