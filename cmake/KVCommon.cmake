# Warnings, sanitizers and precompiled headers for every target of the suite.
function(kv_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  set_property(GLOBAL APPEND PROPERTY KV_PCH_TARGETS ${target})
endfunction()

# --- precompiled headers ---
# Every target of kv_target_defaults gets the heavy headers precompiled: the
# standard library's, wxWidgets' for a target that links it (directly or
# through a library of the suite), GoogleTest's for the tests. The targets of
# one kind share a precompiled header, so each is compiled once per build.
# GCC takes a precompiled header only where it was made with the same code
# model, -pthread and macros of the headers in it, so each is made once for
# libraries (-fPIC) and once for programs (-fPIE), and with wxWidgets' flags
# for wx targets. A target needing other headers (Boost.Asio) gets one of its
# own through kv_use_pch(<target> asio).
option(KV_PCH "Precompile the heavy headers" ON)

set(KV_PCH_STD
  <algorithm> <array> <atomic> <chrono> <condition_variable> <cstddef> <cstdint> <cstdio> <cstdlib>
  <cstring> <deque> <filesystem> <fstream> <functional> <list> <map> <memory> <mutex> <optional>
  <set> <sstream> <string> <thread> <unordered_map> <utility> <vector>)
set(KV_PCH_WX <wx/wx.h> <wx/dcbuffer.h> <wx/display.h> <wx/image.h> <wx/timer.h>)
set(KV_PCH_TEST <gtest/gtest.h>)
set(KV_PCH_ASIO <boost/asio.hpp>)

# kv_use_pch(<target> asio|own): the target's own precompiled header, with
# Boost.Asio (asio) or of the standard headers only (own: for a target whose
# flags differ from its kind's, as PortAudio's -pthread does, which a shared
# header would not match).
function(kv_use_pch target kind)
  set_property(TARGET ${target} PROPERTY KV_PCH_KIND ${kind})
endfunction()

# True in ${out} when the target's own sources compile with kv_wx's flags:
# it links kv_wx, or a library whose interface carries kv_wx (what a library
# links privately, $<LINK_ONLY:...>, gives its users no compile flags).
function(kv__links_wx target out)
  get_target_property(type ${target} TYPE)
  set(libs "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND libs ${direct})
    endif()
  endif()
  set(result FALSE)
  foreach(lib IN LISTS libs)
    if(lib STREQUAL "kv_wx")
      set(result TRUE)
      break()
    endif()
    if(TARGET ${lib})
      kv__interface_wx(${lib} sub)
      if(sub)
        set(result TRUE)
        break()
      endif()
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# True in ${out} when the users of target compile with kv_wx's flags.
function(kv__interface_wx target out)
  get_property(known GLOBAL PROPERTY KV_INTERFACE_WX_${target} SET)
  if(known)
    get_property(result GLOBAL PROPERTY KV_INTERFACE_WX_${target})
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY KV_INTERFACE_WX_${target} FALSE)  # cuts cycles
  set(result FALSE)
  get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
  if(NOT iface)
    set(iface "")
  endif()
  foreach(lib IN LISTS iface)
    if(lib MATCHES "^\\$<LINK_ONLY:")
      continue()
    endif()
    if(lib STREQUAL "kv_wx")
      set(result TRUE)
      break()
    endif()
    if(TARGET ${lib})
      kv__interface_wx(${lib} sub)
      if(sub)
        set(result TRUE)
        break()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY KV_INTERFACE_WX_${target} ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The target holding the shared precompiled header of one kind, made on
# first use: an object library with one empty source, compiled with the
# flags of the targets that take its header.
function(kv__pch_holder kind program out)
  set(name kv_pch_${kind})
  if(program)
    string(APPEND name _exe)
  else()
    string(APPEND name _lib)
  endif()
  set(${out} ${name} PARENT_SCOPE)
  if(TARGET ${name})
    return()
  endif()
  set(stub ${CMAKE_BINARY_DIR}/kv_pch_stub.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// Holds a precompiled header shared by the suite's targets.\n")
  endif()
  add_library(${name} OBJECT ${stub})
  if(program)
    # As in a program: -fPIE, not the -fPIC of a library.
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${name} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  endif()
  set(headers ${KV_PCH_STD})
  if(kind MATCHES "wx")
    target_link_libraries(${name} PRIVATE kv_wx)
    list(APPEND headers ${KV_PCH_WX})
  endif()
  if(kind MATCHES "test")
    target_compile_options(${name} PRIVATE ${KV_TEST_OPTIMIZE})
    target_link_libraries(${name} PRIVATE GTest::gtest)
    list(APPEND headers ${KV_PCH_TEST})
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# GCC 12 keeps the standard headers quiet as system headers only when it
# reads them as text: from a precompiled header it reports, in the code that
# uses them, the false warnings of its object-size checks about
# std::string's inlined copies (a literal put into or appended to a string).
# Those checks are off where a precompiled header is used; the sanitizer
# build (scripts/sanitize.sh) finds real overruns.
set(KV_PCH_OPTIONS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(KV_PCH_OPTIONS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
endif()

# Runs once every target exists (deferred to the end of the top directory).
function(kv__apply_pch)
  if(NOT KV_PCH)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY KV_PCH_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    target_compile_options(${target} PRIVATE ${KV_PCH_OPTIONS})
    get_target_property(own ${target} KV_PCH_KIND)
    if(own STREQUAL "asio")
      target_precompile_headers(${target} PRIVATE ${KV_PCH_STD} ${KV_PCH_ASIO})
      continue()
    endif()
    if(own STREQUAL "own")
      target_precompile_headers(${target} PRIVATE ${KV_PCH_STD})
      continue()
    endif()
    set(kind std)
    kv__links_wx(${target} wx)
    if(wx)
      set(kind wx)
    endif()
    get_target_property(test ${target} KV_TEST)
    if(test)
      set(kind test_${kind})
    endif()
    set(program FALSE)
    if(type STREQUAL "EXECUTABLE")
      set(program TRUE)
    endif()
    kv__pch_holder(${kind} ${program} holder)
    target_precompile_headers(${target} REUSE_FROM ${holder})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kv__apply_pch)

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

# A test program's own sources are compiled with -O1 in an optimised build:
# the code under test keeps its -O2 in its libraries, and the test sources,
# the largest of the suite (GoogleTest's macros expand to much code), cost a
# third less to compile. The test programs' precompiled headers are made the
# same way. GCC 12 at -O1 inlines less and then warns of "maybe
# uninitialized" copies of aggregates built from braced lists in the tests,
# which its -O2 proves initialised; the sanitizer build (-O0, without this)
# and the libraries' -O2 keep the warning where it means something.
set(KV_TEST_OPTIMIZE "$<$<CONFIG:RelWithDebInfo,Release>:-O1;-Wno-maybe-uninitialized>")

# kv_add_test(<name> LABEL <module> SOURCES ... LIBS ...
#             [DISPLAY [NO_WINDOW_MANAGER] [WHOLE_SCREEN <cases>]] [SOUND] [LOCK <name>])
# One GoogleTest program; its cases are discovered when ctest runs, so that
# building never needs a display. DISPLAY marks tests that need an X server:
# each case runs through scripts/on-display.sh on a display of its own (an
# Xvfb per ctest worker, with openbox unless NO_WINDOW_MANAGER), so display
# tests run in parallel like the others. WHOLE_SCREEN names the cases (a
# GoogleTest filter) that fill or measure the whole screen or its work area:
# those run one at a time among themselves (ctest's lock "whole-screen").
# LOCK names a ctest resource lock that all the program's cases take: tests
# of several programs that share one system object run one at a time.
# SOUND marks a program whose cases play or record sound in real time on a
# PulseAudio daemon of their own.
set(KV_DISPLAY_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/../scripts/on-display.sh)
# Every test program runs through the test clock (the wall and processor
# time of each case, for the budget's list of tests that wait the most).
set(KV_TEST_CLOCK ${CMAKE_CURRENT_LIST_DIR}/../scripts/test-clock.sh)
function(kv_add_test name)
  cmake_parse_arguments(T "DISPLAY;NO_WINDOW_MANAGER;SOUND" "LABEL;WHOLE_SCREEN;LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  kv_target_defaults(${name})
  set_property(TARGET ${name} PROPERTY KV_TEST TRUE)
  target_compile_options(${name} PRIVATE ${KV_TEST_OPTIMIZE})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # One label per test (a list does not survive test discovery); ctest -L
  # takes a regular expression, so "skin-display" answers both -L skin and
  # -L display.
  set(common DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set(lock "")
  if(T_LOCK)
    set(lock RESOURCE_LOCK ${T_LOCK})
  endif()
  # A case that plays and records sound in real time through a PulseAudio
  # daemon of its own keeps two processors busy (its audio threads and the
  # daemon's) and must not be starved: it takes four of ctest's slots, two
  # cores' worth at two workers per core, so that on two cores it runs alone
  # and the workers beside it leave it the time a sound card would.
  if(T_SOUND)
    list(APPEND lock PROCESSORS 4)
  endif()
  if(NOT T_DISPLAY)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${KV_TEST_CLOCK}")
    gtest_discover_tests(${name} ${common} PROPERTIES LABELS "${T_LABEL}" TIMEOUT 120 ${lock})
    return()
  endif()
  set(launcher ${KV_TEST_CLOCK} ${KV_DISPLAY_LAUNCHER})
  if(T_NO_WINDOW_MANAGER)
    list(APPEND launcher --bare)
  endif()
  # The launcher runs the discovered cases, and the discovery too, which it
  # passes straight through.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  set(props LABELS "${T_LABEL}-display" TIMEOUT 120 ${lock})
  if(T_WHOLE_SCREEN)
    gtest_discover_tests(${name} ${common} TEST_FILTER "${T_WHOLE_SCREEN}"
      PROPERTIES ${props} RESOURCE_LOCK whole-screen)
    gtest_discover_tests(${name} ${common} TEST_FILTER "-${T_WHOLE_SCREEN}" PROPERTIES ${props})
  else()
    gtest_discover_tests(${name} ${common} PROPERTIES ${props})
  endif()
endfunction()
