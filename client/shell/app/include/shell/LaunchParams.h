#pragma once
// What a command line asks the starting instance to do: the parameters of a
// vodozad or broadcast link and the start mode. Filled once at start-up by
// CTelvoraApp; read (and partly cleared) later by the login panel, the main
// window and the vodozad-room list, all on the user-interface thread.
#include <cstdint>
#include <string>

enum START_MODE {
    START_NORMAL = 0,
    START_VODOZAD = 1,
    START_CAST = 2,
};

struct tagLAUNCH_PARAMS {
    std::wstring domain;
    std::wstring account;  // not empty: log in automatically
    std::wstring password;
    int vodozadId = 0;
    std::wstring vodozadPassword;
    int castId = 0;
    std::string castName;  // ANSI code page
    int castKind = 0;      // 1 live channel, 2 on-demand programme
};
