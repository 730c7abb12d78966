#pragma once
// What the own-profile dialog (CDlgLocalUser) sends: the thirteen fields it
// shows, taken from the own record, and the VUD_IM "SET_INFO" they make.
// The password field starts empty and goes into "SET_INFO" only when
// something was typed: the server keeps the password of a command without
// one, so an untouched field never changes or blanks it.
//
// Threads: any; no shared state.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/UserInfo.h"

struct CLocalUserProfile {
    std::wstring password;
    std::wstring nickname;
    std::wstring theme;  // the personal note: SET_THEME, not SET_INFO
    std::wstring gender;
    std::wstring birthday;
    std::wstring province;
    std::wstring job;
    std::wstring title;
    std::wstring email;
    std::wstring streetaddr;
    std::wstring postalcode;
    std::wstring mobile;
    std::wstring telephone;

    // Every text widened from the record, the password left empty.
    static CLocalUserProfile FromRecord(const tagUserInfo& own);
    // "SET_INFO" from the own user to receiver 0: "password" only when one
    // was typed, then the eleven profile texts in the ANSI code page.
    CCmdPacket MakeSetInfo(std::uint32_t ownUserId) const;
    // The note goes as "SET_THEME" when it differs, letter case included,
    // from the theme the main window holds.
    bool ThemeChanged(const std::wstring& localTheme) const { return theme != localTheme; }
};
