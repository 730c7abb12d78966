# The layering rule on its own, in script mode: each case names what a
# library links and which directories it names, and the violations the
# rule must report. Run: cmake -P cmake/tests/LayeringTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../KVLayering.cmake)

set(src /tree)
set(failures 0)

# kv_case(<name> <target> <allowed> <linked> <includes> <own dir> <allowed dirs> <expected>)
function(kv_case name target allowed linked includes own allowed_dirs expected)
  kv_layer_violations(found ${target} "${allowed}" "${linked}" "${src}" "${includes}" "${own}" "${allowed_dirs}")
  if(NOT "${found}" STREQUAL "${expected}")
    message(SEND_ERROR "${name}: got '${found}', expected '${expected}'")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

# A library within its deliverable: its own folder, an allowed library, the
# base library, the interfaces and a platform layer.
kv_case("within its deliverable" KVMTC2S "KVLibSNet;KVLibMC" "KVLibSNet;KVBase32;KVInterfaces;KVPaths"
        "/tree/server/src;/tree/base/include;/tree/platform/ui/include;/tree/net/snet/include"
        /tree/server "/tree/net/snet" "")
# The server client reaching the skin library and the shell's headers.
kv_case("a link beyond the deliverable" KVMTC2S "KVLibSNet;KVLibMC" "KVLibSNet;KVSkin;KVShell" "" /tree/server ""
        "links KVSkin;links KVShell")
kv_case("a folder beyond the deliverable" KVSkin "" "" "/tree/skin/include;/tree/server/tests;/tree/client/shell/app/include"
        /tree/skin "" "includes /tree/server/tests;includes /tree/client/shell/app/include")
# A folder whose name only begins like an allowed one is not inside it.
kv_case("a look-alike folder" KVNet "" "" "/tree/baseline/include;/tree/platforms/x" /tree/net/kvnet ""
        "includes /tree/baseline/include;includes /tree/platforms/x")
# Folders outside the tree are system or third-party headers.
kv_case("outside the tree" KVSkin "" "" "/usr/include/wx-3.2;/usr/include/gtk-3.0" /tree/skin "" "")
kv_case("its own name" KVTM "KVSkin" "KVTM;KVSkin" "" /tree/layout "" "")

# The names a property entry stands for.
kv_layer_named(names "$<LINK_LIBRARY:WHOLE_ARCHIVE,KVUi>;$<LINK_ONLY:KVTMCore>;$<TARGET_PROPERTY:KVUi,INTERFACE_INCLUDE_DIRECTORIES>;$<$<CONFIG:Debug>:X>;KVSkin")
if(NOT "${names}" STREQUAL "KVUi;KVTMCore;KVUi;KVSkin")
  message(SEND_ERROR "named: got '${names}'")
  math(EXPR failures "${failures} + 1")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layering case(s) failed")
endif()
