#pragma once
// CUserRemark: the signed-in user's private notes on a contact, as the
// remark page edits them, the server keeps them (VUD_IM "SET_MEMO" and its
// "GET_MEMO" answer, texts in the ANSI code page) and the remark file holds
// them ("tqa_user_remark/<uid>.xml" under the application folder: UTF-8,
// root "Log" with the eight elements in the order of the fields below).
//
// Threads: any; no shared state.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"

struct CUserRemark {
    std::wstring remarkName;
    std::wstring birthday;
    std::wstring mobile;
    std::wstring tel;
    std::wstring email;
    std::wstring address;
    std::wstring postCode;
    std::wstring userRemark;  // free text, several lines

    // The folder under the application folder (which ends with '/').
    static constexpr const wchar_t* kFolder = L"tqa_user_remark";
    // A remark file above this is not read: the page keeps what it shows.
    static constexpr std::uintmax_t kMaxFileBytes = 1u << 20;

    static std::wstring FilePath(const std::wstring& appFolder, std::uint32_t contact);

    enum LoadResult { MISSING, UNREADABLE, LOADED };
    // A missing element or text gives an empty field; a file that is no XML,
    // has another root or is too large is UNREADABLE and changes nothing.
    LoadResult Load(const std::wstring& path);
    // Replaces the file; false when it cannot be written.
    bool Save(const std::wstring& path) const;

    // The "GET_MEMO" answer's texts; a missing attribute gives an empty one.
    static CUserRemark FromMemo(const CCmdPacket& packet);
    // The packet SetMemo sends: "userid", "muserid" and the eight texts.
    CCmdPacket MakeMemo(std::uint32_t ownUserId, std::uint32_t contact) const;
};
