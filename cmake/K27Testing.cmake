# k27_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...])
# Labels: unit, integration, x11 (needs an X server), tsan (also run under
# ThreadSanitizer), slow.
# One GoogleTest executable; its cases are discovered when ctest runs, so a
# sanitizer build never executes test binaries at build time.
# A cross build has no GoogleTest for its target installed: K27_GTEST_SOURCE
# (e.g. /usr/src/googletest) builds it from source with the project.
set(K27_GTEST_SOURCE "" CACHE PATH "GoogleTest source tree to build instead of the installed one")
if(K27_GTEST_SOURCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${K27_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gmock gtest_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
else()
  find_package(GTest QUIET)
endif()
include(GoogleTest)

function(k27_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    K27_SOURCE_DIR="${PROJECT_SOURCE_DIR}" K27_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # gtest_discover_tests keeps only the first element of a list-valued property,
  # so the labels travel as one word ("unit-tsan"); ctest -L/-LE match by regex,
  # so -L tsan and -LE x11 still select on each part.
  string(JOIN "-" label ${T_LABELS})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${label}")
endfunction()
