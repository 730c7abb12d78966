#pragma once
// What the login panel and the session host decide without a window: the
// checks of the typed fields, the texts of the server's refusals and of the
// own presence. Any thread; no state.
#include <cstdint>
#include <string>

// Blanks (spaces, tabs, line ends) removed at both ends.
std::wstring TrimBlanks(const std::wstring& text);

enum class LOGIN_FIELD { NONE, ACCOUNT, PASSWORD, DOMAIN };

struct CLoginCheck {
    LOGIN_FIELD field = LOGIN_FIELD::NONE;  // NONE: the fields may log in
    std::wstring message;                   // what the user is told, else empty
};

// The checks before a login, in their order: account, password, the
// characters a file name may not hold in the account, domain. The texts are
// trimmed first; the results of the trimming are what logs in.
CLoginCheck CheckLoginFields(const std::wstring& account, const std::wstring& password, const std::wstring& domain);

// Every port a TCP peer can listen on: 1..65535.
bool IsValidPort(int port);
// Proxy types 1 (HTTP) and 2 (SOCKS5) need an address and a valid port;
// 0 (none) and 3 (HTTP tunnel) need nothing.
bool CheckProxyFields(int proxyType, const std::wstring& host, int port);
bool CheckServerFields(const std::wstring& host, int port);

// The notice for a refused login by the answer's code; empty for codes the
// server does not define (nothing is shown).
std::wstring LoginRefusalText(int code);
// The notice for a refused registration by the answer's text.
std::wstring RegisterRefusalText(const std::string& ret);
// The own presence as the title panel's button shows it.
std::wstring PresenceText(int status);
// A user known to no tree.
std::wstring UnknownUserName(std::uint32_t userId);
// The count-down line of the login panel.
std::wstring ReconnectCountText(int seconds);
