# Writes the Debian copyright file (machine-readable format 1.0) from the LICENSE text:
# cmake -DLICENSE=... -DOUTPUT=... -P copyright.cmake
file(STRINGS "${LICENSE}" lines)
# The holder's line of the MIT text, and the permission text after it, as the Expat licence.
set(holder "")
set(text "")
set(after_holder FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(holder "${CMAKE_MATCH_1}")
    set(after_holder TRUE)
  elseif(after_holder)
    if(line STREQUAL "")
      string(APPEND text " .\n")
    else()
      string(APPEND text " ${line}\n")
    endif()
  endif()
endforeach()
if(holder STREQUAL "")
  message(FATAL_ERROR "${LICENSE} has no 'Copyright (c) ...' line")
endif()
string(REGEX REPLACE "^ \\.\n" "" text "${text}")  # the blank line after the holder's
file(WRITE "${OUTPUT}"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: vuzoviraz\n"
  "\n"
  "Files: *\n"
  "Copyright: ${holder}\n"
  "License: Expat\n"
  "${text}")
