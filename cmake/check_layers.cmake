# The layer check of the sources, run at build time (target layer_check):
#   cmake -DROOT=<source dir> -DLAYERS=<folder>=<layer>,... -DSTAMP=<file> -P check_layers.cmake
# Fails when a file of a library's folder includes a header of a folder of a
# higher layer (docs/architecture.md).  Folders not named in LAYERS (tests,
# tools without a library) are not checked and may be included by none.
cmake_minimum_required(VERSION 3.25)

set(folders "")
string(REPLACE "," ";" LAYERS "${LAYERS}")
foreach(entry IN LISTS LAYERS)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 folder)
  list(GET pair 1 layer)
  list(APPEND folders "${folder}")
  set(layer_of_${folder} ${layer})
endforeach()

# The folder of the layers that holds `path` (the longest match), or "".
function(owner_folder path out)
  set(best "")
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${folder}/")
      string(LENGTH "${best}" best_n)
      if(n GREATER best_n)
        set(best "${folder}")
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(folder IN LISTS folders)
  file(GLOB sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
      owner_folder("${header}" target)
      if(target AND layer_of_${target} GREATER layer_of_${folder})
        file(RELATIVE_PATH name "${ROOT}" "${source}")
        string(APPEND faults "  ${name} (layer ${layer_of_${folder}}) includes ${header} "
                             "(${target}, layer ${layer_of_${target}})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "A library reaches a layer above its own:\n${faults}"
                      "Reach it through an interface of the lower layer (docs/architecture.md).")
endif()
file(TOUCH "${STAMP}")
