# The layering the configure step holds every library to: a library links,
# and names in its include directories, only the libraries its deliverable
# links against, its own deliverable's other parts, the base library, the
# headers of interfaces/ and the platform/ layers. A library that reaches
# further stops the configure step with the offending names.

# Always allowed: the base library, the shared interfaces and the layers of
# our own in place of the platform's interfaces (the outside control library
# and voice engine among them).
set(KV_LAYER_COMMON
  KVBase32 KVInterfaces
  KVCodePage KVUi KVUiApp kv_wx KVPaths KVIni KVSound KVSecret KVHandover KVProcess KVUIBase RyVoiceEngine
  KVWebViewLoader KVAVCommon printblock)
# Source folders the common names stand for, relative to the source tree.
set(KV_LAYER_COMMON_DIRS base interfaces platform devices/voiceengine)

# kv_layer_violations(<out> <target> <allowed names> <linked names> <source dir>
#                     <named include dirs> <own dirs> <allowed dirs>)
# The names in <linked names> that are neither allowed nor common, and the
# directories of <named include dirs> inside <source dir> that lie in none of
# <own dirs> and <allowed dirs>. Lists are given as ';'-separated strings.
function(kv_layer_violations out target allowed linked source_dir includes own_dirs allowed_dirs)
  set(found "")
  foreach(name IN LISTS linked)
    if(NOT name IN_LIST allowed AND NOT name IN_LIST KV_LAYER_COMMON AND NOT name STREQUAL target)
      list(APPEND found "links ${name}")
    endif()
  endforeach()
  set(permitted ${own_dirs} ${allowed_dirs})
  foreach(rel IN LISTS KV_LAYER_COMMON_DIRS)
    list(APPEND permitted "${source_dir}/${rel}")
  endforeach()
  foreach(dir IN LISTS includes)
    cmake_path(IS_PREFIX source_dir "${dir}" NORMALIZE inside)
    if(NOT inside)
      continue()
    endif()
    set(ok FALSE)
    foreach(root IN LISTS permitted)
      cmake_path(IS_PREFIX root "${dir}" NORMALIZE under)
      if(under)
        set(ok TRUE)
        break()
      endif()
    endforeach()
    if(NOT ok)
      list(APPEND found "includes ${dir}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The names an entry of a link or include property stands for:
# "$<LINK_LIBRARY:WHOLE_ARCHIVE,X>", "$<LINK_ONLY:X>" and
# "$<TARGET_PROPERTY:X,INTERFACE_INCLUDE_DIRECTORIES>" name X.
function(kv_layer_named out entries)
  set(names "")
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^\\$<LINK_LIBRARY:[A-Z_]+,([^>]+)>$")
      string(REPLACE "," ";" inner "${CMAKE_MATCH_1}")
      list(APPEND names ${inner})
    elseif(entry MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(entry MATCHES "^\\$<TARGET_PROPERTY:([^,>]+),INTERFACE_INCLUDE_DIRECTORIES>$")
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(NOT entry MATCHES "^\\$<")
      list(APPEND names "${entry}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# kv_check_layer(<target> [ALLOWED names...])
# Checks one library of the tree against the names its deliverable allows.
function(kv_check_layer target)
  cmake_parse_arguments(L "" "" "ALLOWED" ${ARGN})
  if(NOT TARGET ${target})
    message(FATAL_ERROR "layering: no target ${target}")
  endif()
  set(links "")
  set(named_targets "")
  set(dirs "")
  foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(value ${target} ${prop})
    if(value)
      kv_layer_named(names "${value}")
      list(APPEND links ${names})
    endif()
  endforeach()
  foreach(prop INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(value ${target} ${prop})
    if(NOT value)
      continue()
    endif()
    foreach(entry IN LISTS value)
      if(entry MATCHES "^\\$<TARGET_PROPERTY:")
        kv_layer_named(names "${entry}")
        list(APPEND named_targets ${names})
      elseif(NOT entry MATCHES "^\\$<")
        list(APPEND dirs "${entry}")
      endif()
    endforeach()
  endforeach()
  # Only the suite's own libraries count; imported ones are third-party code.
  set(suite "")
  foreach(name IN LISTS links named_targets)
    if(TARGET ${name})
      get_target_property(imported ${name} IMPORTED)
      if(NOT imported)
        list(APPEND suite ${name})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suite)
  # The folders of the allowed libraries.
  set(allowed_dirs "")
  foreach(name IN LISTS L_ALLOWED)
    if(TARGET ${name})
      get_target_property(dir ${name} SOURCE_DIR)
      list(APPEND allowed_dirs "${dir}")
    endif()
  endforeach()
  get_target_property(own ${target} SOURCE_DIR)
  kv_layer_violations(found ${target} "${L_ALLOWED}" "${suite}" "${CMAKE_SOURCE_DIR}" "${dirs}" "${own}"
                      "${allowed_dirs}")
  if(found)
    list(JOIN found ", " text)
    message(FATAL_ERROR "layering: ${target} reaches beyond its deliverable: ${text}")
  endif()
endfunction()

# Every library of the tree, with what its deliverable links against. The
# main program's libraries may use each other and whatever qov links.
function(kv_check_layering)
  kv_check_layer(KVBase32)
  kv_check_layer(KVLibSNet ALLOWED KVBase32)
  kv_check_layer(KVNetCore)
  kv_check_layer(KVNet ALLOWED KVNetCore KVAsio)
  kv_check_layer(KVMTC2SObjects ALLOWED KVLibSNet KVLibMC)
  kv_check_layer(KVMTC2S ALLOWED KVMTC2SObjects KVLibSNet KVLibMC)
  kv_check_layer(KVSkin)
  kv_check_layer(KVTMCore)
  kv_check_layer(KVTMWnd ALLOWED KVTMCore KVSkin)
  kv_check_layer(KVTM ALLOWED KVTMWnd KVTMCore KVSkin)
  kv_check_layer(KVLibMC ALLOWED KVLibSNet KVNet)
  kv_check_layer(KVVideoCtrl ALLOWED KVVideoCodec KVAVEncoder KVCaptureCard)
  kv_check_layer(KVAudioCtrl ALLOWED KVAudioCodec KVTrace)
  kv_check_layer(KVMediaFileObjects ALLOWED KVVideoCtrl KVAudioCtrl KVTrace)
  kv_check_layer(KVMediaFileWxObjects ALLOWED KVMediaFileObjects KVVideoCtrl KVAudioCtrl KVTrace)
  kv_check_layer(KVMediaFile ALLOWED KVMediaFileObjects KVMediaFileWxObjects KVVideoCtrl KVAudioCtrl KVTrace)
  kv_check_layer(KVAVWizard ALLOWED KVVideoCtrl KVAudioCtrl)
  kv_check_layer(KVChatCore)
  kv_check_layer(KVChatWnd ALLOWED KVChatCore KVTM)
  kv_check_layer(KVChat ALLOWED KVChatCore KVChatWnd KVTM)
  kv_check_layer(KVIESyncCore)
  kv_check_layer(KVIESyncWnd ALLOWED KVIESyncCore KVSkin KVTM)
  kv_check_layer(KVIESync ALLOWED KVIESyncCore KVIESyncWnd KVSkin KVTM)
  kv_check_layer(KVWBEngine)
  kv_check_layer(KVWBWnd ALLOWED KVWBEngine KVTM)
  kv_check_layer(KVWB ALLOWED KVWBEngine KVWBWnd KVTM)
  kv_check_layer(KVVodozadEngine ALLOWED KVTMCore)
  kv_check_layer(KVDlgVodozad ALLOWED KVVodozadEngine KVTMCore)
  foreach(plugin RyWorkLog RyReminder RySysMsg RyWeather RyBandWidth RySipPhone)
    kv_check_layer(${plugin} ALLOWED KVSkin)
  endforeach()
  kv_check_layer(RyMc ALLOWED KVSkin KVLibMC KVVideoCtrl KVAudioCtrl KVTM)
  kv_check_layer(RyCast ALLOWED KVSkin KVNet KVTM KVVideoCtrl KVAudioCtrl)
  kv_check_layer(Textgate)
  # The session's transfer names and file questions are one static library
  # that the libraries moving files link.
  kv_check_layer(KVFileShareEngine ALLOWED KVSessionCommon KVTrace)
  kv_check_layer(KVFileShare ALLOWED KVFileShareEngine KVSessionCommon KVTrace)
  kv_check_layer(KVUserFileMgr)
  set(qov_parts
    KVShell KVShellRules KVShellControls KVShellFrameRules KVShellFrame KVShellPageRules KVShellPages
    KVShellHost KVShellHostWnd KVMainWnd KVIM KVOrg)
  set(qov_links
    KVSkin KVLibMC KVMTC2S KVNet KVDlgMsg KVVideoCtrl KVAudioCtrl KVAVWizard KVIESync RyCast RyMc RySipPhone
    RyWorkLog RyReminder RySysMsg RyWeather RyBandWidth Textgate KVFileShare KVUserFileMgr)
  foreach(part IN LISTS qov_parts ITEMS qov)
    kv_check_layer(${part} ALLOWED ${qov_parts} ${qov_links})
  endforeach()
endfunction()
