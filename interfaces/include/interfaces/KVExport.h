#pragma once
// Visibility of what crosses library borders. Every library of the suite is
// built with hidden visibility; the interfaces and records below are shared
// by several of them, so their type information must be the same object in
// every module that sees them.
#define KV_INTERFACE __attribute__((visibility("default")))

// Factories exported by the recording library.
#define KVRECORD_API __attribute__((visibility("default")))

// Factories exported by the server connection library.
#define KVMTC2S_API __attribute__((visibility("default")))

// Factories exported by the media transport library.
#define KVLIBMC_API __attribute__((visibility("default")))

// Functions exported by the video and audio device libraries.
#define KVVIDEOCTRL_API __attribute__((visibility("default")))
#define KVAUDIOCTRL_API __attribute__((visibility("default")))

// The factory exported by the media-file library.
#define KVMEDIAFILE_API __attribute__((visibility("default")))

// Factories exported by the session-window library.
#define KVDLGMSG_API __attribute__((visibility("default")))

// The settings wizards and their controls.
#define KVAVWIZARD_API __attribute__((visibility("default")))

// The factories of the file-sharing library and the user file manager.
#define KVFILESHARE_API __attribute__((visibility("default")))
#define KVUSERFILEMGR_API __attribute__((visibility("default")))

// The factory exported by the vodozad-room library.
#define KVDLGVODOZAD_API __attribute__((visibility("default")))
