# KVShellHost: what the main window decides as host of the server session's
# notifications, of its plug-ins, its commands and tray, and of the vodozad
# invitation notifier, without a window, so that tests drive it with fakes.
add_library(KVShellHost STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/host/VodozadResults.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/host/VodozadNotifierCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/host/ServerNotifyDispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/host/PluginHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/host/ProgramLauncher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/host/ShellCommands.cpp
)
kv_target_defaults(KVShellHost)
target_include_directories(KVShellHost PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(KVShellHost PUBLIC KVBase32 KVInterfaces KVPaths PRIVATE KVNet)

# The invitation pop-up's window.
add_library(KVShellHostWnd STATIC ${CMAKE_CURRENT_LIST_DIR}/src/host/VodozadNotifier.cpp)
kv_target_defaults(KVShellHostWnd)
target_link_libraries(KVShellHostWnd PUBLIC KVShellHost kv_wx)

if(KV_BUILD_TESTS)
  kv_add_test(shell_host_tests LABEL shell
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/host/HostFakes.h
      ${CMAKE_CURRENT_LIST_DIR}/tests/host/ServerNotifyDispatchTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/host/VodozadNotifierCoreTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/host/PluginHostTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/host/ShellCommandsTest.cpp
    LIBS KVShellHost KVBase32)

  # Against the stand-in servers in this process, through the real server
  # client.
  kv_add_test(shell_host_standin_tests LABEL shell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/host/StandinInvitationTest.cpp
    LIBS KVShellHost KVMTC2S KVStandinHarness KVBase32)

  # The main window's message notifier and invitation pop-up, against the
  # stand-in servers.
  kv_add_test(shell_host_window_tests LABEL shell DISPLAY WHOLE_SCREEN "MainWindowNotifiers.*"
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/host/MainWindowNotifierDisplayTest.cpp
    LIBS KVMainWnd KVStandinHarness)
  target_include_directories(shell_host_window_tests PRIVATE
    ${CMAKE_SOURCE_DIR}/platform/paths/tests
    ${CMAKE_CURRENT_LIST_DIR}/tests)
  target_compile_definitions(shell_host_window_tests PRIVATE KV_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(shell_host_window_tests QovData QovPictures KVSkinDefault)

  kv_add_test(shell_host_display_tests LABEL shell DISPLAY WHOLE_SCREEN "VodozadNotifierDisplay.*"
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/host/VodozadNotifierDisplayTest.cpp
    LIBS KVShellHostWnd KVUiApp KVSkin KVDisplayTestSupport)
endif()
