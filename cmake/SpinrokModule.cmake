# One library target per module: sources in src/, public headers in include/,
# tests in tests/ (one GoogleTest executable per module, built when
# SPINROK_TESTS is on).

function(spinrok_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(SPINROK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The test code's own optimisation. The libraries under test keep the build's
# flags; the suites only have to run them, and optimising them took a fifth of
# the CPU time of a cold build.
set(SPINROK_TEST_OPTIMIZATION "-O0" CACHE STRING
    "Optimisation flag of the test code's own sources (empty: the build type's)")

# spinrok_test_code(<target>): the suites, their support library, the window
# probe: code that only runs the libraries under test.
function(spinrok_test_code target)
  if(SPINROK_TEST_OPTIMIZATION)
    target_compile_options(${target} PRIVATE ${SPINROK_TEST_OPTIMIZATION})
  endif()
endfunction()

# spinrok_test_suite(<target>): a GoogleTest executable. Besides being test
# code, it takes GoogleTest and the standard headers that the suites share
# from one precompiled header instead of parsing them again in every file.
function(spinrok_test_suite target)
  spinrok_test_code(${target})
  spinrok_warnings(${target})
  target_precompile_headers(${target} REUSE_FROM spinrok_test_headers)
  spinrok_test_header_flags(${target})
endfunction()

# GTK's flags bring -pthread, and with it _REENTRANT, to the suites that use
# GTK; a header precompiled without it would be refused there, so every suite
# and the header take it.
function(spinrok_test_header_flags target)
  target_compile_options(${target} PRIVATE -pthread)
endfunction()

# Makes the target that compiles the suites' shared precompiled header. Its
# flags must be the suites' own: it links GoogleTest and is test code too.
function(spinrok_test_headers)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/spinrok_test_headers.cpp CONTENT "")
  add_library(spinrok_test_headers OBJECT ${CMAKE_BINARY_DIR}/spinrok_test_headers.cpp)
  target_link_libraries(spinrok_test_headers PRIVATE GTest::gtest)
  spinrok_test_code(spinrok_test_headers)
  spinrok_warnings(spinrok_test_headers)
  spinrok_test_header_flags(spinrok_test_headers)
  target_precompile_headers(spinrok_test_headers PRIVATE <gtest/gtest.h> <algorithm> <expected> <filesystem>
                            <functional> <map> <optional> <set> <string> <vector>)
endfunction()

# spinrok_module(<target> [DEPS <targets...>] [LIBS <libraries...>]
#                [PRIVATE_LIBS <libraries...>] [TEST_LIBS <libraries...>])
#   DEPS, LIBS    modules and libraries whose headers this module's public
#                 headers use
#   PRIVATE_LIBS  libraries only this module's sources use; its tests link
#                 them too, since they may include the module's src/ headers
#   TEST_LIBS     what the tests alone need (test support targets)
function(spinrok_module target)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS;PRIVATE_LIBS;TEST_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                        PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  spinrok_warnings(${target})

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests AND SPINROK_TESTS)
    add_executable(${target}_tests ${tests})
    target_include_directories(${target}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                       ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_PRIVATE_LIBS} ${ARG_TEST_LIBS}
                          GTest::gtest GTest::gmock GTest::gtest_main)
    spinrok_test_suite(${target}_tests)
    gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# spinrok_build_paths(<target> <name> <path> [<name> <path>...]): gives the
# target's code paths of this build, as `const char* const` constants in the
# namespace spinrok::build_paths that its generated header "build_paths.hpp"
# declares. A path may be a generator expression ($<TARGET_FILE:...>). The
# paths are defined in one small generated source: given as compile
# definitions, they put the checkout's folder into the compile commands of the
# files that use them, and those files missed the compiler cache in every
# clone in another folder.
function(spinrok_build_paths target)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/build_paths/${target})
  set(declarations "")
  set(definitions "")
  while(ARGN)
    list(POP_FRONT ARGN name path)
    string(APPEND declarations "extern const char* const ${name};\n")
    string(APPEND definitions "const char* const ${name} = \"${path}\";\n")
  endwhile()
  set(open "namespace spinrok::build_paths {\n")
  file(GENERATE OUTPUT ${folder}/build_paths.hpp
       CONTENT "// Paths of this build, made by CMake.\n#pragma once\n\n${open}${declarations}}\n")
  file(GENERATE OUTPUT ${folder}/build_paths.cpp
       CONTENT "#include \"build_paths.hpp\"\n\n${open}${definitions}}\n")
  target_sources(${target} PRIVATE ${folder}/build_paths.cpp)
  set_source_files_properties(${folder}/build_paths.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  target_include_directories(${target} PRIVATE ${folder})
endfunction()
