# Warnings and sanitizers for every target of the suite.
function(kv_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(KV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# In a fuzz build the libraries are instrumented too, so that coverage
# reaches into them.
if(KV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# kv_add_test(<name> LABEL <module> SOURCES ... LIBS ...
#             [DISPLAY [NO_WINDOW_MANAGER] [WHOLE_SCREEN <cases>]])
# One GoogleTest program; its cases are discovered when ctest runs, so that
# building never needs a display. DISPLAY marks tests that need an X server:
# each case runs through scripts/on-display.sh on a display of its own (an
# Xvfb per ctest worker, with openbox unless NO_WINDOW_MANAGER), so display
# tests run in parallel like the others. WHOLE_SCREEN names the cases (a
# GoogleTest filter) that fill or measure the whole screen or its work area:
# those run one at a time among themselves (ctest's lock "whole-screen").
set(KV_DISPLAY_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/../scripts/on-display.sh)
function(kv_add_test name)
  cmake_parse_arguments(T "DISPLAY;NO_WINDOW_MANAGER" "LABEL;WHOLE_SCREEN" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  kv_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # One label per test (a list does not survive test discovery); ctest -L
  # takes a regular expression, so "skin-display" answers both -L skin and
  # -L display.
  set(common DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(NOT T_DISPLAY)
    gtest_discover_tests(${name} ${common} PROPERTIES LABELS "${T_LABEL}" TIMEOUT 120)
    return()
  endif()
  set(launcher ${KV_DISPLAY_LAUNCHER})
  if(T_NO_WINDOW_MANAGER)
    list(APPEND launcher --bare)
  endif()
  # The launcher runs the discovered cases, and the discovery too, which it
  # passes straight through.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  set(props LABELS "${T_LABEL}-display" TIMEOUT 120)
  if(T_WHOLE_SCREEN)
    gtest_discover_tests(${name} ${common} TEST_FILTER "${T_WHOLE_SCREEN}"
      PROPERTIES ${props} RESOURCE_LOCK whole-screen)
    gtest_discover_tests(${name} ${common} TEST_FILTER "-${T_WHOLE_SCREEN}" PROPERTIES ${props})
  else()
    gtest_discover_tests(${name} ${common} PROPERTIES ${props})
  endif()
endfunction()
