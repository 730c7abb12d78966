/*
 * Turns typed fields and server answers into verdicts and the Chinese texts shown to the user. The
 * field checks share TrimBlanks, so a text of blanks counts as empty, and the proxy and server
 * checks share IsValidPort. The text functions are plain mappings, with a fallback for values they
 * do not list.
 */
#include "shell/LoginRules.h"

#include <cwctype>

#include "shell/ShellHelpers.h"

std::wstring TrimBlanks(const std::wstring& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::iswspace(static_cast<wint_t>(text[begin])))
        ++begin;
    // For a text of blanks only, begin has already reached end, so this loop does not run and the
    // result is empty.
    while (end > begin && std::iswspace(static_cast<wint_t>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Stops at the first failure, so "a/b" with an empty password reports the password. The trimmed
// copies are not handed back.
CLoginCheck CheckLoginFields(const std::wstring& account, const std::wstring& password, const std::wstring& domain)
{
    const std::wstring a = TrimBlanks(account);
    if (a.empty())
        return {LOGIN_FIELD::ACCOUNT, L"帐号不能为空"};
    if (TrimBlanks(password).empty())
        return {LOGIN_FIELD::PASSWORD, L"密码不能为空"};
    // The account names the user's folders and files on this machine.
    if (!IsValidFileName(a))
        return {LOGIN_FIELD::ACCOUNT, L"帐号包含非法字符"};
    if (TrimBlanks(domain).empty())
        return {LOGIN_FIELD::DOMAIN, L"地址不能为空"};
    return {};
}

bool IsValidPort(int port)
{
    return port >= 1 && port <= 65535;
}

bool CheckProxyFields(int proxyType, const std::wstring& host, int port)
{
    // Any type other than 1 and 2 passes, whatever the address and port hold.
    if (proxyType != 1 && proxyType != 2)
        return true;
    return !TrimBlanks(host).empty() && IsValidPort(port);
}

bool CheckServerFields(const std::wstring& host, int port)
{
    return !TrimBlanks(host).empty() && IsValidPort(port);
}

std::wstring LoginRefusalText(int code)
{
    switch (code) {
    case 1: return L"由于未知原因，无法登陆系统";
    case 2: return L"数据库出错，登陆失败";
    case 3: return L"登陆的用户帐号不存在";
    case 4: return L"密码错误";
    case 5: return L"该用户帐号已经登陆";
    case 6: return L"用户所属地址不存在";
    default: return L"";
    }
}

std::wstring RegisterRefusalText(const std::string& ret)
{
    if (ret == "domain")
        return L"所属域不存在，帐号注册失败";
    if (ret == "exist")
        return L"注册帐号已经被占用";
    return L"帐号注册失败";
}

std::wstring PresenceText(int status)
{
    switch (status) {
    case 0: return L"离线↓";
    case 1: return L"在线↓";
    case 2: return L"忙碌↓";
    case 3: return L"离开↓";
    case 4: return L"隐身↓";
    // An unlisted status reads as offline, but without the arrow.
    default: return L"离线";
    }
}

std::wstring UnknownUserName(std::uint32_t userId)
{
    return L"用户号:" + std::to_wstring(static_cast<int>(userId));
}

std::wstring ReconnectCountText(int seconds)
{
    return L"距离下次登陆还剩余" + std::to_wstring(seconds) + L"秒";
}
