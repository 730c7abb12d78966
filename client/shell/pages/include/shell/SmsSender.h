#pragma once
// The decisions of the SMS dialog: the checks of the typed fields and one
// send through the SMS gateway client (Textgate), with the texts the user is
// shown. The gateway functions are given as a table so that tests can
// script the gateway's answers.
//
// Threads: user-interface thread; Send blocks until the gateway answers.
#include <string>

#include "shell/PageOwner.h"

struct tagSmsGateway {
    void* (*open)(const char* baseUrl, const char* user, const char* password);
    int (*close)(void* handle);
    int (*sendEx)(void* handle, const char* mobile, const char* text, int flags);
    const char* (*errorText)(void* handle);
};

// The Textgate library's functions.
tagSmsGateway TextgateGateway();

struct tagSmsFields {
    std::wstring user;
    std::wstring password;
    std::wstring mobile;
    std::wstring text;
};

enum class SMS_FIELD { NONE, USER, MOBILE, TEXT };

class CSmsSender {
public:
    // The message text's limit, in characters.
    static constexpr int kMaxText = 70;
    // Where the gateway is, unless the settings say otherwise ("Url" section,
    // key "SmsGateway"); its path ends in "/cgi/".
    static constexpr wchar_t kDefaultBaseUrl[] = L"http://127.0.0.1/cgi/";

    CSmsSender(IShellPageOwner& owner, tagSmsGateway gateway, std::wstring baseUrl);

    // The checks (their message shown, the field returned), then the send;
    // every outcome is shown. NONE after a send was tried.
    SMS_FIELD Send(const tagSmsFields& fields);
    // True when the last send was accepted by the gateway.
    bool LastSent() const { return m_sent; }

    // The base URL of the settings, the default when none is set or the one
    // set does not end in "/cgi/".
    static std::wstring BaseUrlFrom(CShellSettings& settings);

private:
    void Tell(const std::wstring& text);

    IShellPageOwner& m_owner;
    tagSmsGateway m_gateway;
    std::wstring m_baseUrl;
    bool m_sent = false;
};
