#pragma once
// CUserRemarkEditor: what the remark page (the fourth tab of the
// user-information dialog) decides. A fill shows the remark file of the
// contact, or asks the server for its copy when there is no file; the
// server's answer fills the page only for the contact shown; Save sends the
// remark name ("UPDATE_NICK_NAME", which the server keeps for the own user
// only) and the notes ("SET_MEMO"), then replaces the file.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"
#include "im/UserRemark.h"
#include "interfaces/UserInfo.h"

// The server requests of the page (the session manager's).
class IRemarkRequests {
public:
    virtual void GetMemo(std::uint32_t userid) = 0;
    virtual void SetMemo(std::uint32_t userid, CCmdPacket& packet) = 0;
    virtual void UpdateNickName(std::uint32_t userid, const std::wstring& name) = 0;

protected:
    ~IRemarkRequests() = default;
};

class CUserRemarkEditor {
public:
    // appFolder ends with '/'.
    CUserRemarkEditor(IRemarkRequests& requests, std::wstring appFolder, std::uint32_t ownUserId);

    // True when the page shows new texts (Shown()); false when they stay as
    // they were: the file could not be read, or the server was asked.
    bool Fill(const tagUserInfo& contact);
    // A "GET_MEMO" answer: true when it is for the contact shown and
    // became the page's texts.
    bool OnMemo(std::uint32_t userid, const CCmdPacket& packet);
    // The page's texts as typed. True when the file was written (the page
    // then says "资料保存成功"); the server commands go out either way.
    bool Save(const CUserRemark& typed);

    std::uint32_t Contact() const { return m_contact; }
    const CUserRemark& Shown() const { return m_shown; }
    std::wstring FilePath() const { return CUserRemark::FilePath(m_appFolder, m_contact); }

private:
    IRemarkRequests& m_requests;
    std::wstring m_appFolder;
    std::uint32_t m_ownUserId;
    std::uint32_t m_contact = 0;
    CUserRemark m_shown;
};
