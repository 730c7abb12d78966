# The visible frame of the signed-in main window: the title panel, the tab
# bar, the column's layout, the wide mode and the skin and language
# commands. KVShellFrameRules holds the decisions without a window, so that
# tests check them without a display; KVShellFrame the two panels.
set(KV_FRAME_DIR ${CMAKE_CURRENT_SOURCE_DIR}/frame)

add_library(KVShellFrameRules STATIC
  frame/src/MainLayout.cpp
  frame/src/PresenceMenu.cpp
  frame/src/MainTabModel.cpp
  frame/src/SkinCommands.cpp
)
kv_target_defaults(KVShellFrameRules)
target_include_directories(KVShellFrameRules PUBLIC ${KV_FRAME_DIR}/include
  $<TARGET_PROPERTY:KVUi,INTERFACE_INCLUDE_DIRECTORIES>)

add_library(KVShellFrame STATIC
  frame/src/DlgMainTop.cpp
  frame/src/DlgMainTab.cpp
  frame/src/MainWindowPaint.cpp
)
kv_target_defaults(KVShellFrame)
target_include_directories(KVShellFrame PUBLIC ${KV_FRAME_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(KVShellFrame
  PUBLIC KVShellFrameRules KVShellControls KVSkin KVUIBase KVShell
  PRIVATE KVShellRules KVPaths)

# The frame's pictures, drawn at build time beside the programs.
add_executable(frameart frame/tools/FrameArt.cpp)
kv_target_defaults(frameart)
target_link_libraries(frameart PRIVATE KVArtKit)
set(KV_FRAME_OUT ${CMAKE_BINARY_DIR}/bin)
set(KV_FRAME_PICTURES
  ${KV_FRAME_OUT}/VUVIVITAB/leftTab_user.bmp
  ${KV_FRAME_OUT}/Languages/user_picture.bmp
  ${KV_FRAME_OUT}/Skins/BlueStreak/TopTitle.bmp
  ${KV_FRAME_OUT}/VUVIVITAB/leftTab_HomePage.bmp
  ${KV_FRAME_OUT}/Skins/BlueStreak/MenuBar.bmp
  ${KV_FRAME_OUT}/Skins/BlueStreak/BottomStrip.bmp
)
add_custom_command(
  OUTPUT ${KV_FRAME_PICTURES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KV_FRAME_OUT}/VUVIVITAB ${KV_FRAME_OUT}/Languages
          ${KV_FRAME_OUT}/Skins/BlueStreak
  COMMAND frameart ${KV_FRAME_OUT}
  DEPENDS frameart
  COMMENT "Drawing the main window's frame pictures")
add_custom_target(KVShellFrameArt ALL DEPENDS ${KV_FRAME_PICTURES})
add_dependencies(KVShellFrame KVShellFrameArt)

if(KV_BUILD_TESTS)
  kv_add_test(shell_frame_tests LABEL shell
    SOURCES
      tests/MainLayoutTest.cpp
      tests/PresenceMenuTest.cpp
      tests/MainTabModelTest.cpp
      tests/SkinCommandsTest.cpp
    LIBS KVShellFrameRules)

  kv_add_test(shell_frame_display_tests LABEL shell DISPLAY NO_WINDOW_MANAGER WHOLE_SCREEN "FrameDisplay.WorkArea*"
    SOURCES tests/FrameDisplayTest.cpp
    LIBS KVShellFrame KVShellRules KVMTC2S KVStandinHarness KVBase32 KVDisplayTestSupport)
  target_include_directories(shell_frame_display_tests PRIVATE ${CMAKE_SOURCE_DIR}/server/tests)
  target_compile_definitions(shell_frame_display_tests PRIVATE
    KV_FRAME_BIN="${CMAKE_BINARY_DIR}/bin"
    KV_FRAME_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data/frame")
  add_dependencies(shell_frame_display_tests KVSkinDefault)

  # The frame inside the main window, against the stand-in servers.
  kv_add_test(shell_frame_window_tests LABEL shell DISPLAY
    SOURCES tests/MainWindowFrameDisplayTest.cpp
    LIBS KVMainWnd KVStandinHarness)
  target_include_directories(shell_frame_window_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/paths/tests)
  target_compile_definitions(shell_frame_window_tests PRIVATE
    KV_QOV_PROGRAM="$<TARGET_FILE:qov>"
    KV_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    KV_SHELL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  add_dependencies(shell_frame_window_tests qov QovData KVSkinDefault)
endif()
