#pragma once
// The decisions of the network settings page: which values it shows, the
// checks before they are stored, what is stored into the main window's
// settings and when the Login section is written. CDlgNetwork shows the
// fields and forwards the user's changes here.
//
// Threads: user-interface thread.
#include <string>

#include "shell/PageOwner.h"

// The transport modes as stored (AudioMTType, VideoMTType, DataMTType).
enum : int { MT_UDP = 0, MT_TCP = 1, MT_AUTO = 2, MT_NONE = -1 };
enum : int { PROXY_NONE = 0, PROXY_HTTP = 1, PROXY_SOCKS5 = 2, PROXY_HTTP_TUNNEL = 3 };

struct tagNetworkFields {
    std::wstring serverIP;
    int serverPort = 0;
    int reconnectInterval = 0;
    int proxyType = PROXY_NONE;
    std::wstring proxyServerIP;
    int proxyPort = 0;
    std::wstring proxyAccount;
    std::wstring proxyPassword;
    // MT_NONE when no radio button of the medium is checked.
    int audioMode = MT_NONE;
    int videoMode = MT_NONE;
    int dataMode = MT_NONE;
};

// The number an edit holds as the page reads it: blanks around it allowed,
// anything else (or nothing) gives 0, which no port check accepts.
int ParseNumberField(const std::wstring& text);

// The proxy address, port, account and password edits are for HTTP and SOCKS5
// only.
bool ProxyEditsEnabled(int proxyType);

class CNetworkSettings {
public:
    explicit CNetworkSettings(IShellPageOwner& owner) : m_owner(owner) {}

    // The values of the main window's settings (a mode outside 0..2 checks
    // no radio button).
    tagNetworkFields Load() const;
    void MarkModified() { m_modified = true; }
    bool IsModified() const { return m_modified; }

    // Stores the fields (the page's apply): false after a refused check,
    // which has been shown. Not modified: nothing is stored or written.
    bool Apply(const tagNetworkFields& fields);
    // The checks before a connection test; false after showing the refusal.
    bool CheckForTest(const tagNetworkFields& fields);

private:
    void Refuse(const wchar_t* text);

    IShellPageOwner& m_owner;
    bool m_modified = false;
};
