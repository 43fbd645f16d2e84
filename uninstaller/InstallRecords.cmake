# Install step of the uninstaller's records (runs last in `cmake --install`):
#   <prefix>/Quorvel Software/Lustrane 7 Uninstaller.log  every installed file, one a line
#   <prefix>/share/applications/lustrane7.desktop         the shortcut
#   <prefix>/etc/Vantroke/registry.ini                    machine keys: prefix, server path, Uninstall entry
#   <config>/Vantroke/registry.ini                        the user's installation key, shortcuts, ServerPaths
# Recorded paths are those of the installed system; DESTDIR only goes in front
# when writing.
set(_destdir "$ENV{DESTDIR}")
set(_prefix "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/+$" "" _prefix "${_prefix}")
if(_prefix STREQUAL "")
  set(_prefix "/")
endif()

function(_lustrane_escape out text)
  string(REPLACE "%" "%25" text "${text}")
  string(REPLACE ";" "%3B" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Rewrites an INI hive: the sections named in `drop` go (a name ending in "\\*"
# also takes the keys below it), `sections` is appended.
function(_lustrane_write_hive file drop sections)
  set(kept "")
  if(EXISTS "${file}")
    file(STRINGS "${file}" lines)
    set(skipping FALSE)
    foreach(line IN LISTS lines)
      if(line MATCHES "^\\[(.*)\\]$")
        string(TOLOWER "${CMAKE_MATCH_1}" section)
        set(skipping FALSE)
        foreach(pattern IN LISTS drop)
          string(TOLOWER "${pattern}" pattern)
          if(pattern MATCHES "^(.*)\\\\\\*$")
            set(pattern "${CMAKE_MATCH_1}")
            string(FIND "${section}\\" "${pattern}\\" at)
            if(at EQUAL 0)
              set(skipping TRUE)
            endif()
          elseif(section STREQUAL pattern)
            set(skipping TRUE)
          endif()
        endforeach()
      endif()
      if(NOT skipping)
        string(APPEND kept "${line}\n")
      endif()
    endforeach()
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${file}.new" "${kept}${sections}")
  file(RENAME "${file}.new" "${file}")
endfunction()

set(_company "Quorvel Software")
set(_log "${_prefix}/${_company}/Lustrane 7 Uninstaller.log")
set(_desktop "${_prefix}/share/applications/lustrane7.desktop")
set(_program "${_prefix}/bin/lustrane7")
string(REPLACE "//" "/" _log "${_log}")
string(REPLACE "//" "/" _desktop "${_desktop}")
string(REPLACE "//" "/" _program "${_program}")

# The log: every file installed so far, as the system will see it.
set(_lines "")
string(LENGTH "${_destdir}" _destdir_length)
foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  if(_destdir_length GREATER 0)
    string(FIND "${installed}" "${_destdir}" at)
    if(at EQUAL 0)
      string(SUBSTRING "${installed}" ${_destdir_length} -1 installed)
    endif()
  endif()
  string(APPEND _lines "${installed}\n")
endforeach()
message(STATUS "Installing: ${_destdir}${_log}")
file(WRITE "${_destdir}${_log}" "${_lines}")

message(STATUS "Installing: ${_destdir}${_desktop}")
file(WRITE "${_destdir}${_desktop}" "[Desktop Entry]
Type=Application
Name=Lustrane 7
Comment=Image effects
Exec=\"${_program}\" %F
MimeType=image/jpeg;image/tiff;
Categories=Graphics;RasterGraphics;
Terminal=false
")

_lustrane_escape(_prefix_value "${_prefix}")
_lustrane_escape(_program_value "${_program}")
_lustrane_escape(_desktop_value "${_desktop}")
_lustrane_escape(_uninstaller_value "${_prefix}/bin/lustrane7-uninstall")
string(REPLACE "//" "/" _uninstaller_value "${_uninstaller_value}")

set(_machine "${_prefix}/etc/Vantroke/registry.ini")
string(REPLACE "//" "/" _machine "${_machine}")
set(_uninstall_key "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${_company} Lustrane 7")
message(STATUS "Installing: ${_destdir}${_machine}")
_lustrane_write_hive("${_destdir}${_machine}"
  "SOFTWARE\\Microsoft\\Windows\\CurrentVersion;Software\\Vantroke\\Lustrane 7\\*;${_uninstall_key}\\*"
  "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion]
ProgramFilesDir=sz:${_prefix_value}
[Software\\Vantroke\\Lustrane 7]
ServerPath=sz:${_program_value}
[${_uninstall_key}]
DisplayName=sz:Lustrane 7
Publisher=sz:${_company}
DisplayVersion=sz:7.0
InstallLocation=sz:${_prefix_value}
UninstallString=sz:sudo ${_uninstaller_value}
")

# The invoking user's config folder, also under sudo.
set(_home "$ENV{HOME}")
set(_config "$ENV{XDG_CONFIG_HOME}")
if(NOT "$ENV{SUDO_USER}" STREQUAL "" AND NOT "$ENV{SUDO_UID}" STREQUAL "0")
  execute_process(COMMAND getent passwd "$ENV{SUDO_USER}" OUTPUT_VARIABLE _entry OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _found)
  if(_found EQUAL 0)
    string(REPLACE ":" ";" _fields "${_entry}")
    list(GET _fields 5 _home)
    set(_config "")
  endif()
endif()
if(NOT _config MATCHES "^/")
  set(_config "${_home}/.config")
endif()
if(_config MATCHES "^/")
  set(_user "${_config}/Vantroke/registry.ini")
  set(_installation "Software\\Vantroke\\Lustrane 7\\installation")
  message(STATUS "Installing: ${_destdir}${_user}")
  _lustrane_write_hive("${_destdir}${_user}" "${_installation}\\*"
    "[${_installation}]
Prefix=sz:${_prefix_value}
[${_installation}\\shortcuts]
lustrane7=sz:${_desktop_value}
[${_installation}\\ServerPaths]
Lustrane 7=sz:${_program_value}
")
  if(NOT "$ENV{SUDO_UID}" STREQUAL "" AND NOT "$ENV{SUDO_UID}" STREQUAL "0" AND _destdir STREQUAL "")
    execute_process(COMMAND chown "$ENV{SUDO_UID}:$ENV{SUDO_GID}" "${_config}/Vantroke" "${_user}")
  endif()
endif()
