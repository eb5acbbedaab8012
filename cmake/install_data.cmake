# install_data.cmake - run by the install for the shipped data files (word
# list, screens). A file the sysop has edited is never overwritten:
#   - a file not there yet is installed;
#   - a file that is what the last install put there (its SHA-256 is in the
#     manifest .bbspack-installed beside it) is replaced by the new one;
#   - a file that differs from that is kept, and the new one is installed
#     beside it as NAME.new, with a line saying so.
# Names are matched in any letter case, as the programs find them.
# In: BBSPACK_DATA_FILES (paths in the build tree), BBSPACK_DATA_DESTINATION
# (relative to the install prefix).
set(dest "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${BBSPACK_DATA_DESTINATION}")
cmake_path(NORMAL_PATH dest)
string(REGEX REPLACE "/$" "" dest "${dest}")
set(manifest "${dest}/.bbspack-installed")
file(MAKE_DIRECTORY "${dest}")

# The manifest: "SHA256  NAME" lines of what the last install put there.
set(recorded)
if(EXISTS "${manifest}")
  file(STRINGS "${manifest}" recorded)
endif()
file(GLOB present RELATIVE "${dest}" "${dest}/*")

set(lines)
foreach(source ${BBSPACK_DATA_FILES})
  cmake_path(GET source FILENAME name)
  file(SHA256 "${source}" new_hash)
  # The installed file of this name, in whatever case it is on disk.
  set(target)
  string(TOLOWER "${name}" lower)
  foreach(entry ${present})
    string(TOLOWER "${entry}" entry_lower)
    if(entry_lower STREQUAL lower AND NOT IS_DIRECTORY "${dest}/${entry}")
      set(target "${entry}")
    endif()
  endforeach()

  set(replace TRUE)
  if(target)
    file(SHA256 "${dest}/${target}" old_hash)
    set(last_hash)
    foreach(line ${recorded})
      if(line MATCHES "^([0-9a-f]+)  (.*)$")
        string(TOLOWER "${CMAKE_MATCH_2}" recorded_lower)
        if(recorded_lower STREQUAL lower)
          set(last_hash "${CMAKE_MATCH_1}")
        endif()
      endif()
    endforeach()
    if(NOT old_hash STREQUAL new_hash AND NOT old_hash STREQUAL last_hash)
      set(replace FALSE)
    endif()
  endif()

  if(replace)
    if(target AND NOT target STREQUAL name)
      file(REMOVE "${dest}/${target}")
    endif()
    message(STATUS "Installing: ${dest}/${name}")
    file(COPY_FILE "${source}" "${dest}/${name}" ONLY_IF_DIFFERENT)
    file(REMOVE "${dest}/${name}.new")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${dest}/${name}")
  else()
    message(STATUS "Kept: ${dest}/${target} (changed since the last install); the new one is ${dest}/${name}.new")
    file(COPY_FILE "${source}" "${dest}/${name}.new")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${dest}/${name}.new")
  endif()
  string(APPEND lines "${new_hash}  ${name}\n")
endforeach()

# Entries of files installed by other calls stay as they are.
foreach(line ${recorded})
  if(line MATCHES "^[0-9a-f]+  (.*)$")
    set(ours FALSE)
    foreach(source ${BBSPACK_DATA_FILES})
      cmake_path(GET source FILENAME name)
      string(TOLOWER "${name}" lower)
      string(TOLOWER "${CMAKE_MATCH_1}" recorded_lower)
      if(recorded_lower STREQUAL lower)
        set(ours TRUE)
      endif()
    endforeach()
    if(NOT ours)
      string(APPEND lines "${line}\n")
    endif()
  endif()
endforeach()
file(WRITE "${manifest}" "${lines}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${manifest}")
