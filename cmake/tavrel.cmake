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

# LLVM's linker when it is there (scripts/packages/build.txt installs it):
# linking a hundred programs with debug information is several times faster
# than with ld.bfd.  Shared libraries that a program does not use are not
# recorded in it, so a test program loads only the libraries it needs.
find_program(TAVREL_LLD ld.lld)
if(TAVREL_LLD AND NOT TAVREL_NO_LLD)
  add_link_options(-fuse-ld=lld)
endif()
add_link_options(-Wl,--as-needed)

# tavrel_unity(<target>): with TAVREL_UNITY=N the target's files are compiled
# N at a time as one unit (CMake's unity build): the headers they share and
# the inline code in them are then compiled once per N files rather than once
# per file, which makes a library or test program two to three times cheaper
# to build.  So no two files of one library or test program may define the
# same name in their anonymous namespaces: a test file keeps its code in a
# namespace named after the file, a library's file names its own helpers
# (or shares them through a header).
function(tavrel_unity target)
  if(TAVREL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAVREL_UNITY})
    # A file's own types count as a header's in a joined unit: gcc would warn
    # of every class of a header that holds one of them.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# tavrel_compile_alone(<files>...): files of the calling folder that include
# a system header whose macros break other code (Xlib's None, Bool, Status
# ...) are compiled on their own in every configuration: out of unity batches
# and without the test programs' precompiled header.  The build checks that
# no other file includes such a header (cmake/check_system_macros.cmake).
function(tavrel_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
                              SKIP_PRECOMPILE_HEADERS ON)
  foreach(file IN LISTS ARGN)
    get_filename_component(full ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${full})
    set_property(GLOBAL APPEND PROPERTY TAVREL_ALONE_SOURCES ${path})
  endforeach()
endfunction()

# tavrel_check_system_macros(): the build step of that check, over the
# sources of every folder this configuration builds and every header of the
# project's source folders.
set(TAVREL_SOURCE_FOLDERS bench engine fuzz net panels platform rules shell table tests tools)
function(tavrel_configured_folders dir out)
  file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${dir})
  set(folders "${path}")
  get_directory_property(children DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(child IN LISTS children)
    tavrel_configured_folders(${child} more)
    list(APPEND folders ${more})
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()
function(tavrel_check_system_macros)
  get_property(alone GLOBAL PROPERTY TAVREL_ALONE_SOURCES)
  string(REPLACE ";" "," alone "${alone}")
  tavrel_configured_folders(${CMAKE_SOURCE_DIR} built)
  list(REMOVE_ITEM built "")
  set(sources ${CMAKE_SOURCE_DIR}/main.cpp)
  foreach(folder IN LISTS TAVREL_SOURCE_FOLDERS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    list(APPEND sources ${found})
  endforeach()
  set(stamp ${CMAKE_BINARY_DIR}/system_macro_check.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DALONE=${alone}
            "-DFOLDERS=${TAVREL_SOURCE_FOLDERS}" "-DBUILT=${built}"
            -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/check_system_macros.cmake
    DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/cmake/check_system_macros.cmake
    COMMENT "Checking that Xlib's macros reach no other code"
    VERBATIM)
  add_custom_target(system_macro_check ALL DEPENDS ${stamp})
endfunction()

# tavrel_test_headers(<target>): what every target of test code shares.
# The tests' own code is compiled at -O1 in the optimised builds (the code
# under test keeps its -O2): GoogleTest's macros make large functions whose
# -O2 costs a third more compile time and saves the tests nothing.  With
# TAVREL_PCH the test programs' common headers (the standard library's,
# GoogleTest's and GoogleMock's) are precompiled once and shared
# (scripts/lib.sh sets it; ccache needs its sloppiness pch_defines,time_macros
# for it, which scripts/lib.sh sets too).
function(tavrel_test_headers target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  tavrel_unity(${target})
  if(NOT TAVREL_PCH)
    return()
  endif()
  # SDL's flags define _REENTRANT; a precompiled header is used only where
  # the macros it saw are the same, so every test target defines it.
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  if(NOT TARGET tavrel_test_pch)
    file(WRITE ${CMAKE_BINARY_DIR}/tavrel_test_pch.cpp "// The test programs' precompiled headers.\n")
    add_library(tavrel_test_pch STATIC ${CMAKE_BINARY_DIR}/tavrel_test_pch.cpp)
    target_link_libraries(tavrel_test_pch PRIVATE tavrel_flags GTest::gtest GTest::gmock)
    target_compile_options(tavrel_test_pch PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
    target_compile_definitions(tavrel_test_pch PRIVATE _REENTRANT)
    target_precompile_headers(tavrel_test_pch PRIVATE
      <algorithm> <array> <atomic> <cstdint> <cstdio> <cstdlib> <cstring>
      <deque> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional>
      <set> <span> <sstream> <string> <string_view> <thread> <unordered_map> <utility>
      <vector> <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${target} REUSE_FROM tavrel_test_pch)
endfunction()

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
  tavrel_unity(${name})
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

# tavrel_loaded_library(<target> <library> <pkg-config module>): a library
# that <target> loads by its name when it first needs it (dlopen) rather than
# links: its headers for <target>, and the name to load (its soname,
# lib<library>.so.N, of the library the build finds) as the string macro
# TAVREL_<LIBRARY>_SONAME.
function(tavrel_loaded_library target library module)
  string(MAKE_C_IDENTIFIER "pc_${library}" pc)
  string(TOUPPER ${library} upper)
  pkg_check_modules(${pc} REQUIRED ${module})
  find_library(${upper}_LIBRARY ${library} HINTS ${${pc}_LIBRARY_DIRS} REQUIRED)
  get_filename_component(file ${${upper}_LIBRARY} REALPATH)
  get_filename_component(file ${file} NAME)
  string(REGEX REPLACE "^(lib${library}\\.so\\.[0-9]+).*" "\\1" soname ${file})
  target_include_directories(${target} SYSTEM PRIVATE ${${pc}_INCLUDE_DIRS})
  target_compile_definitions(${target} PRIVATE TAVREL_${upper}_SONAME="${soname}")
endfunction()

# tavrel_xvfb_test(<name> SERVER <number> SCREEN <width>x<height> TIMEOUT <seconds>
#                  COMMAND <program> <args>... ENVIRONMENT <variables>...)
# A test run on an X server of its own under xvfb-run (XVFB_RUN), whose search
# for a free server number starts at SERVER, with one screen of 24-bit colour.
# -noreset: the tests close their last connection between tests, and a
# server that resets then refuses the next test's connection for a moment.
function(tavrel_xvfb_test name)
  cmake_parse_arguments(ARG "" "SERVER;SCREEN;TIMEOUT" "COMMAND;ENVIRONMENT" ${ARGN})
  add_test(NAME ${name}
           COMMAND ${XVFB_RUN} -a -n ${ARG_SERVER} -s "-screen 0 ${ARG_SCREEN}x24 -noreset"
                   ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()

# tavrel_tests(<folder-name> [DEPS <targets>...])
# One GoogleTest program per test folder, every .cpp in it, linked with every
# library of the project (tavrel_all) and the shared fixtures.  Each test is
# a ctest test of its own (in a process of its own); with TAVREL_TEST_SHARDS
# set to N the program's tests run instead as N ctest tests (tests_<folder>.1of<N>
# ...), each a process running every N-th test (GoogleTest's sharding), so that
# CI starts a process per shard rather than per test.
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
  tavrel_test_headers(${exe})
  # The default skin's packs, drawn once by the build (test::DefaultSkinPacks).
  if(TARGET test_skin_packs)
    add_dependencies(${exe} test_skin_packs)
  endif()
  tavrel_register_tests(${exe} 300)
endfunction()

# tavrel_register_tests(<program> <seconds a test may take>): the ctest tests
# of a GoogleTest program, one per test or one per shard (TAVREL_TEST_SHARDS).
function(tavrel_register_tests exe timeout)
  if(TAVREL_TEST_SHARDS GREATER 0)
    target_sources(${exe} PRIVATE ${TAVREL_ROOT}/tests/support/shard_environment.cpp)
    math(EXPR last "${TAVREL_TEST_SHARDS} - 1")
    math(EXPR shard_timeout "${timeout} * 6")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      set(test ${exe}.${number}of${TAVREL_TEST_SHARDS})
      add_test(NAME ${test} COMMAND ${exe})
      set_tests_properties(${test} PROPERTIES TIMEOUT ${shard_timeout} ENVIRONMENT
        "TAVREL_SOURCE_DIR=${TAVREL_ROOT};GTEST_TOTAL_SHARDS=${TAVREL_TEST_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
  else()
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "TAVREL_SOURCE_DIR=${TAVREL_ROOT}")
  endif()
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
