/*
 * Moves the network settings between the shell's stored settings and a plain set of page fields.
 * Load copies the stored values out, replacing a proxy type or transfer mode outside its known
 * range with the "none" value. Apply checks the fields and writes them back, but only after a
 * change was marked. CheckForTest makes the same checks and stores nothing, so unsaved fields can
 * be tried out.
 */
#include "shell/NetworkSettings.h"

#include <cwctype>

#include "shell/LoginRules.h"

// Blank text, a lone sign and text with any non-digit all give 0, so a bad entry reads the same as
// a typed zero.
int ParseNumberField(const std::wstring& text)
{
    const std::wstring t = TrimBlanks(text);
    if (t.empty())
        return 0;
    std::size_t i = 0;
    bool negative = false;
    if (t[0] == L'-' || t[0] == L'+') {
        negative = t[0] == L'-';
        i = 1;
    }
    if (i == t.size())
        return 0;
    long long value = 0;
    for (; i < t.size(); ++i) {
        if (!std::iswdigit(t[i]))
            return 0;
        // Anything this large is no port or interval; keep it out of range
        // without overflowing.
        if (value < 10'000'000'000LL)
            value = value * 10 + (t[i] - L'0');
    }
    if (negative)
        value = -value;
    // The loop lets the value pass the int range so that the clamp happens here: eleven nines stay
    // 99999999999 in the 64-bit value and come back as 2147483647.
    if (value > 2'147'483'647LL)
        return 2'147'483'647;
    if (value < -2'147'483'647LL)
        return -2'147'483'647;
    return static_cast<int>(value);
}

// For the other proxy types Apply neither checks nor stores the address, port and account, so
// earlier entries are kept.
bool ProxyEditsEnabled(int proxyType)
{
    return proxyType == PROXY_HTTP || proxyType == PROXY_SOCKS5;
}

namespace {

int ShownMode(int stored)
{
    return stored >= MT_UDP && stored <= MT_AUTO ? stored : MT_NONE;
}

}  // namespace

tagNetworkFields CNetworkSettings::Load() const
{
    const CShellSettings& s = m_owner.Settings();
    tagNetworkFields f;
    f.serverIP = s.serverIP;
    f.serverPort = s.serverPort;
    f.reconnectInterval = s.reconnectInterval;
    f.proxyType = s.proxyType >= PROXY_NONE && s.proxyType <= PROXY_HTTP_TUNNEL ? s.proxyType : PROXY_NONE;
    f.proxyServerIP = s.proxyServerIP;
    f.proxyPort = s.proxyPort;
    f.proxyAccount = s.proxyAccount;
    f.proxyPassword = s.proxyPassword;
    f.audioMode = ShownMode(s.audioMTType);
    f.videoMode = ShownMode(s.videoMTType);
    f.dataMode = ShownMode(s.dataMTType);
    return f;
}

void CNetworkSettings::Refuse(const wchar_t* text)
{
    m_owner.ShowMessage(text, L"提示", PAGE_ICON::INFORMATION);
}

bool CNetworkSettings::Apply(const tagNetworkFields& f)
{
    if (!m_modified)
        return true;
    // Ports are checked as the login panel checks them: every port a peer
    // can listen on, 65535 included.
    if (!CheckServerFields(f.serverIP, f.serverPort)) {
        Refuse(L"登陆服务器参数不正确");
        return false;
    }
    CShellSettings& s = m_owner.Settings();
    s.serverPort = f.serverPort;
    s.serverIP = f.serverIP;
    s.reconnectInterval = f.reconnectInterval;
    if (ProxyEditsEnabled(f.proxyType)) {
        if (!CheckProxyFields(f.proxyType, f.proxyServerIP, f.proxyPort)) {
            Refuse(L"代理参数不正确");
            return false;
        }
        s.proxyServerIP = f.proxyServerIP;
        s.proxyAccount = f.proxyAccount;
        s.proxyPassword = f.proxyPassword;
        s.proxyPort = f.proxyPort;
    }
    s.proxyType = f.proxyType;
    // MT_NONE leaves the stored mode alone, so a stored value that ShownMode could not show is not
    // overwritten.
    for (auto [mode, target] : {std::pair{f.audioMode, &s.audioMTType}, std::pair{f.videoMode, &s.videoMTType},
                                std::pair{f.dataMode, &s.dataMTType}})
        if (mode != MT_NONE)
            *target = mode;
    m_owner.SaveLoginSettings();
    // Cleared only after saving, so a refused Apply runs its checks again next time.
    m_modified = false;
    return true;
}

bool CNetworkSettings::CheckForTest(const tagNetworkFields& f)
{
    if (!CheckServerFields(f.serverIP, f.serverPort)) {
        Refuse(L"登陆服务器参数不正确");
        return false;
    }
    if (ProxyEditsEnabled(f.proxyType) && !CheckProxyFields(f.proxyType, f.proxyServerIP, f.proxyPort)) {
        Refuse(L"代理参数不正确");
        return false;
    }
    return true;
}
