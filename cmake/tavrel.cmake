# Build conventions shared by every folder.

set(TAVREL_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

add_library(tavrel_flags INTERFACE)
target_compile_options(tavrel_flags INTERFACE -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # The program's narrow literals are GBK bytes, as the system's texts are.
  target_compile_options(tavrel_flags INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-finput-charset=UTF-8 -fexec-charset=GBK>)
endif()
if(TAVREL_SANITIZE)
  target_compile_options(tavrel_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(tavrel_flags INTERFACE -fsanitize=address,undefined)
endif()
if(TAVREL_TSAN)
  target_compile_options(tavrel_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tavrel_flags INTERFACE -fsanitize=thread)
endif()
if(TAVREL_FUZZ)
  target_compile_options(tavrel_flags INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(tavrel_flags INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(tavrel_flags INTERFACE ${TAVREL_ROOT})

# tavrel_library(<name> [DEPS <targets>...] [PACKAGES <pkg-config modules>...])
# Builds every .cpp of the calling folder (not of its subfolders) into a
# static library <name>.
function(tavrel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PACKAGES;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC tavrel_flags ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY TAVREL_LIBRARIES ${name})
  # The folder's layer (TAVREL_LAYERS in the top CMakeLists.txt).
  set_property(TARGET ${name} PROPERTY TAVREL_LAYER ${TAVREL_CURRENT_LAYER})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set_property(GLOBAL APPEND PROPERTY TAVREL_LIBRARY_SOURCES ${sources} ${headers})
  foreach(pkg IN LISTS ARG_PACKAGES)
    string(MAKE_C_IDENTIFIER "pc_${pkg}" var)
    pkg_check_modules(${var} REQUIRED IMPORTED_TARGET ${pkg})
    target_link_libraries(${name} PRIVATE PkgConfig::${var})
  endforeach()
endfunction()

# tavrel_tests(<folder-name> [DEPS <targets>...])
# One GoogleTest program per test folder, every .cpp in it, linked with every
# library of the project (tavrel_all) and the shared fixtures.
function(tavrel_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(exe tests_${name})
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE tavrel_flags test_support tavrel_all ${ARG_DEPS}
                        GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 ENVIRONMENT "TAVREL_SOURCE_DIR=${TAVREL_ROOT}")
endfunction()

# tavrel_check_layers(): once every library exists.  A library that links
# against one of a higher layer stops the configuration; the target
# layer_check (part of every build) fails when a library's file includes a
# header of a higher layer's folder (cmake/check_layers.cmake).
function(tavrel_check_layers)
  get_property(libraries GLOBAL PROPERTY TAVREL_LIBRARIES)
  foreach(lib IN LISTS libraries)
    get_target_property(layer ${lib} TAVREL_LAYER)
    get_target_property(deps ${lib} LINK_LIBRARIES)
    foreach(dep IN LISTS deps)
      if(TARGET ${dep})
        get_target_property(dep_layer ${dep} TAVREL_LAYER)
        if(dep_layer AND dep_layer GREATER layer)
          message(FATAL_ERROR "${lib} (layer ${layer}) links against ${dep} (layer "
                              "${dep_layer}): a library may use only layers below it "
                              "(docs/architecture.md)")
        endif()
      endif()
    endforeach()
  endforeach()
  get_property(sources GLOBAL PROPERTY TAVREL_LIBRARY_SOURCES)
  set(stamp ${CMAKE_BINARY_DIR}/layer_check.stamp)
  string(REPLACE ";" "," layers "${TAVREL_LAYERS}")
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DLAYERS=${layers}
            -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
    DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
    COMMENT "Checking that every library includes only its own layer and those below"
    VERBATIM)
  add_custom_target(layer_check ALL DEPENDS ${stamp})
endfunction()
