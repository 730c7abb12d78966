#pragma once
// What the session window says about the two people and what its tool-bar
// commands ask of the host, without a window: the display names, the
// status word and title, and commands 7005 to 7007.
//
// User-interface thread (the window's).
#include <cstdint>
#include <functional>
#include <string>

#include "interfaces/IDlgMsg.h"
#include "interfaces/UserInfo.h"

// Tool-bar commands of the session window.
enum : unsigned {
    ID_DLGMSG_RECEIVERS = 7000,
    ID_DLGMSG_FILE = 7001,
    ID_DLGMSG_CALL = 7002,
    ID_DLGMSG_WHITEBOARD = 7003,
    ID_DLGMSG_DESKTOP = 7004,
    ID_DLGMSG_TEMP_VODOZAD = 7005,
    ID_DLGMSG_HISTORY = 7006,
    ID_DLGMSG_PEER_SHARE = 7007,
    ID_DLGMSG_NOTHING = 29016,
};

class CDlgMsgPeer {
public:
    static constexpr const wchar_t* kTempVodozadName = L"我的临时会议";
    static constexpr const wchar_t* kPeerOfflineText = L"对方不在线，无法发起会议！";

    // systemText: a line for the history as the system's.
    CDlgMsgPeer(IDlgMsgNotify& notify, const tagUserInfo& peer, const tagUserInfo& self,
                std::function<void(const std::wstring&)> systemText);

    // The nickname, or the user name when the nickname is empty.
    static std::wstring DisplayName(const tagUserInfo& user);
    // "离线↓", "在线↓", "忙碌↓", "离开↓", "离线↓" for 0 to 4; empty otherwise.
    static std::wstring StatusText(std::uint8_t status);
    // Calls, whiteboard and temporary vodozads count 4 as offline too.
    static bool IsOfflineForCalls(std::uint8_t status) { return status == 0 || status == 4; }

    std::wstring GetPeerName() const { return DisplayName(m_peer); }
    std::wstring GetSelfName() const { return DisplayName(m_self); }
    std::wstring GetPeerUserName() const;
    std::wstring GetPeerTheme() const;
    std::wstring GetPeerStatusText() const { return StatusText(m_peer.status); }
    // "与 %s 交谈中" with the peer's display name.
    std::wstring Caption() const;

    const tagUserInfo& Peer() const { return m_peer; }
    const tagUserInfo& Self() const { return m_self; }
    void SetPeerStatus(std::uint8_t status) { m_peer.status = status; }

    // Commands 7005, 7006 and 7007; false for any other id.
    bool OnCommand(unsigned id);

private:
    IDlgMsgNotify& m_notify;
    tagUserInfo m_peer;
    tagUserInfo m_self;
    std::function<void(const std::wstring&)> m_systemText;
};
