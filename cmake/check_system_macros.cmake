# The check of the system headers whose macros break other code, run at build
# time (target system_macro_check):
#   cmake -DROOT=<source dir> -DFOLDERS=<folder>;... -DBUILT=<folder>;...
#         -DALONE=<file>,... -DSTAMP=<file> -P check_system_macros.cmake
# FOLDERS are the project's source folders (every header below them is
# checked), BUILT the folders this configuration builds (their own files are
# checked).
# Xlib (and the headers that bring it in: SDL's window-manager header, GDK's
# X11 header, GLX) defines None, Bool, Status, Success, True and False as
# macros, which break GoogleTest, the standard library and our own headers
# when they come later in the same unit.  So such a header may be included
# only by a file named in ALONE (one that every configuration compiles on its
# own: out of unity batches and without the precompiled header, see
# tavrel_compile_alone), never by a header, and after every header of the
# project, GoogleTest and GoogleMock in that file.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" ALONE "${ALONE}")
set(clashing "^[ \t]*#[ \t]*include[ \t]*<(X11/|SDL_syswm\\.h|gdk/gdkx\\.h|GL/glx\\.h)")
set(breakable "^[ \t]*#[ \t]*include[ \t]*(\"|<gtest/|<gmock/)")

set(faults "")
set(sources main.cpp)
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h")
  list(APPEND sources ${found})
endforeach()
foreach(folder IN LISTS BUILT)
  file(GLOB found RELATIVE "${ROOT}" "${ROOT}/${folder}/*.cpp")
  list(APPEND sources ${found})
endforeach()
list(REMOVE_DUPLICATES sources)
foreach(source IN LISTS sources)
  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include")
  set(seen "")
  foreach(line IN LISTS includes)
    if(line MATCHES "${clashing}")
      if(NOT seen)
        set(seen "${line}")
      endif()
    elseif(seen AND line MATCHES "${breakable}")
      string(APPEND faults "\n  ${source}: ${line} comes after ${seen}")
    endif()
  endforeach()
  if(seen)
    if(source MATCHES "\\.h$")
      string(APPEND faults "\n  ${source}: a header includes ${seen}")
    elseif(NOT source IN_LIST ALONE)
      string(APPEND faults "\n  ${source}: includes ${seen} but is not compiled alone "
                           "(tavrel_compile_alone)")
    endif()
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "Xlib's macros (None, Bool, Status ...) would reach other code:${faults}")
endif()
file(WRITE "${STAMP}" "")
