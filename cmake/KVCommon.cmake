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

# kv_add_test(<name> LABEL <module> SOURCES ... LIBS ... [DISPLAY])
# One GoogleTest program; its cases are discovered when ctest runs, so that
# building never needs a display. DISPLAY marks tests that need an X server.
function(kv_add_test name)
  cmake_parse_arguments(T "DISPLAY" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  kv_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # One label per test (a list does not survive test discovery); ctest -L
  # takes a regular expression, so "skin-display" answers both -L skin and
  # -L display.
  # Tests on the display share one X screen: a full-screen window or a
  # screenshot of one test would spoil another's, so they run one at a time.
  set(labels ${T_LABEL})
  set(lock "")
  if(T_DISPLAY)
    set(labels ${T_LABEL}-display)
    set(lock RESOURCE_LOCK display)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 30
    PROPERTIES LABELS "${labels}" TIMEOUT 120 ${lock}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
