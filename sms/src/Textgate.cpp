/*
 * Keeps an SMS gateway session behind an opaque handle: opening stores the credentials, a send
 * checks its arguments and otherwise ends in -4, and each failure on a live handle leaves its text
 * there.
 */
#include "sms/Textgate.h"

#include <new>
#include <string>

#include "base/TextConv.h"

namespace {

struct CSmsSession {
    std::string baseUrl;
    std::string user;
    std::string password;
    std::string errorText;
};

}  // namespace

GXSMS_HANDLE gxsmsOpen(const char* baseUrl, const char* user, const char* password)
{
    auto* s = new (std::nothrow) CSmsSession;
    if (!s)
        return nullptr;
    // Assigning a null pointer to std::string is undefined, so null becomes empty.
    s->baseUrl = baseUrl ? baseUrl : "";
    s->user = user ? user : "";
    s->password = password ? password : "";
    return s;
}

int gxsmsClose(GXSMS_HANDLE handle)
{
    // Deleting null does nothing, so a null handle also returns 0.
    delete static_cast<CSmsSession*>(handle);
    return 0;
}

int gxsmsSendEx(GXSMS_HANDLE handle, const char* mobile, const char* text, int)
{
    auto* s = static_cast<CSmsSession*>(handle);
    if (!s)
        return -1;
    if (!mobile || !*mobile) {
        s->errorText = PW2A(L"接收人手机号码不能为空");
        return -2;
    }
    if (!text || !*text) {
        s->errorText = PW2A(L"发送内容不能为空");
        return -2;
    }
    s->errorText = PW2A(L"-4: 短信网关客户端不可用");
    return -4;
}

const char* gxsmsGetErrorText(GXSMS_HANDLE handle)
{
    auto* s = static_cast<CSmsSession*>(handle);
    // The pointer belongs to the session: a later send or close can invalidate it.
    return s ? s->errorText.c_str() : "";
}
