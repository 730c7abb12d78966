# --- pages: the option pages, registration, web panes, SMS, phone and
# picture dialogs of the main program ---
find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_ALSA REQUIRED IMPORTED_TARGET alsa)

# KVShellPageRules: what the pages and dialogs decide without a window.
add_library(KVShellPageRules STATIC
  src/ConnectionTest.cpp
  src/FolderSettings.cpp
  src/NetworkSettings.cpp
  src/PictureSettings.cpp
  src/RegistrationForm.cpp
  src/ReplyList.cpp
  src/ReplySettings.cpp
  src/SmsSender.cpp
  src/SoundPlayer.cpp
  src/SoundSettings.cpp
  src/WebNavigator.cpp
)
kv_target_defaults(KVShellPageRules)
target_include_directories(KVShellPageRules PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(KVShellPageRules
  PUBLIC KVShell KVShellRules KVInterfaces KVNet KVBase32 Textgate
  PRIVATE PkgConfig::KV_ALSA Threads::Threads)

# KVShellPages: the windows on top.
# The web view library of wx, found in a block of its own so that the
# other targets of this folder keep the wx libraries they asked for.
block(SCOPE_FOR VARIABLES PROPAGATE KV_PAGES_WX_LIBS)
  find_package(wxWidgets REQUIRED COMPONENTS webview core base)
  set(KV_PAGES_WX_LIBS ${wxWidgets_LIBRARIES})
endblock()
add_library(KVShellPages STATIC
  src/DialogIEMini.cpp
  src/DlgIE1.cpp
  src/DlgImage.cpp
  src/DlgNetwork.cpp
  src/DlgPhoneMini.cpp
  src/DlgPhoneUserID.cpp
  src/DlgRecordSetting.cpp
  src/DlgReg.cpp
  src/DlgSms.cpp
  src/DlgTabIE.cpp
  src/OlePicture.cpp
  src/PageFile.cpp
  src/PageSetting.cpp
  src/PageSound.cpp
  src/PicPage.cpp
  src/WebPane.cpp
)
kv_target_defaults(KVShellPages)
target_include_directories(KVShellPages PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(KVShellPages PUBLIC KVShellPageRules KVSkin KVUIBase ${KV_PAGES_WX_LIBS})

# The office-tools page of the office pane, beside the program.
set(KV_PAGES_WEBS ${CMAKE_BINARY_DIR}/bin/Webs/QOVOfficeTool.htm)
add_custom_command(
  OUTPUT ${KV_PAGES_WEBS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/Webs
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/data/Webs/QOVOfficeTool.htm ${KV_PAGES_WEBS}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/Webs/QOVOfficeTool.htm
  COMMENT "Placing the office-tools page")
add_custom_target(QovPagesData ALL DEPENDS ${KV_PAGES_WEBS})
add_dependencies(KVShellPages QovPagesData)

if(KV_BUILD_TESTS)
  add_subdirectory(tests/pages)
endif()
target_link_libraries(qov PRIVATE KVShellPages)
# --- end pages ---
