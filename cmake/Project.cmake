# Shared helpers for every module's CMakeLists.

# Warnings every target of ours builds with. -Wshadow keeps an inner name from hiding an outer one
# (a member, a parameter, a loop variable), a mistake the compiler sees and a reader easily misses.
# VOK_WERROR turns them into errors; CI builds with it on (scripts/test.sh, when CI is set).
option(VOK_WERROR "Treat compiler warnings as errors" OFF)
function(vok_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
  if(VOK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# vok_library(name SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A static library whose headers are included as "engine/<module>/x.h" or "shell/<module>/x.h".
function(vok_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  vok_warnings(${name})
endfunction()

# vok_test(name SOURCES ... [LIBS ...]): one GoogleTest binary, its cases registered with CTest. Each links
# tests/support.
function(vok_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  vok_warnings(${name})
  set(_props ENVIRONMENT "VOK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(A_LABELS)
    list(APPEND _props LABELS "${A_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${_props})
endfunction()
