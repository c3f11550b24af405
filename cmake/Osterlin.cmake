# Project-wide build helpers.

# What every target of ours gets (not GoogleTest): src/ as the include root,
# so that a module's header is "module/x.h", warnings and sanitizers. Which
# module may include which is not left to the include path but checked by
# scripts/check-layers against the libraries each target links.
add_library(osterlin_options INTERFACE)
target_include_directories(osterlin_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
if(MSVC)
  target_compile_options(osterlin_options INTERFACE /W4)
else()
  target_compile_options(osterlin_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
endif()
if(OSTERLIN_SANITIZE)
  target_compile_options(osterlin_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(osterlin_options INTERFACE -fsanitize=address,undefined)
endif()
# libFuzzer steers by the coverage of all the code it drives, so in the fuzz
# build every library of ours is instrumented, not only the fuzz targets
# (which link the fuzzer's own main, fuzz/CMakeLists.txt).
if(OSTERLIN_FUZZ)
  target_compile_options(osterlin_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(osterlin_options INTERFACE -fsanitize=address,undefined)
endif()

# osterlin_shipped_program(target): a program users get. Windows builds are
# shipped as they come out of the build, so Release builds leave out the
# symbols and debug sections MinGW's linker would otherwise keep (about half
# of the .exe). Linux packaging strips programs itself, keeping the symbols
# apart.
function(osterlin_shipped_program target)
  if(WIN32)
    target_link_options(${target} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
  endif()
endfunction()

# GoogleTest: Debian's packaged build on Linux; on Windows built here from
# Debian's sources, as static libraries like everything else.
macro(osterlin_setup_gtest)
  if(CMAKE_CROSSCOMPILING)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  else()
    find_package(GTest REQUIRED)
  endif()
endmacro()

# osterlin_add_test(name SOURCES a.cpp ... LIBS lib ...)
# One CTest test per binary: under Wine each binary start costs a second or
# two, so cases are not split into separate CTest entries. Nothing without
# BUILD_TESTING; code that adds to a test checks if(BUILD_TESTING) too.
function(osterlin_add_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gtest osterlin_options)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# nlohmann-json (header only), from the system's /usr/include for every
# build. The Windows builds see it through a folder of its own that holds
# only a link to it, so that none of the system's other headers come into
# their way; the native builds take it the same way, so that all build alike.
find_path(OSTERLIN_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(osterlin_json_dir ${PROJECT_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${osterlin_json_dir})
file(CREATE_LINK ${OSTERLIN_JSON_INCLUDE}/nlohmann ${osterlin_json_dir}/nlohmann SYMBOLIC)
add_library(osterlin_json INTERFACE)
target_include_directories(osterlin_json SYSTEM INTERFACE ${osterlin_json_dir})

# Version information and manifests of the Windows programs.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/win32/resources.cmake)
endif()
