/*
 * Sends one text message through a gateway given as four functions, so the Textgate library can be
 * replaced by another set. Send checks the fields, opens a session, sends, closes the session and
 * tells the user the outcome.
 */
#include "shell/SmsSender.h"

#include "base/TextConv.h"
#include "sms/Textgate.h"

tagSmsGateway TextgateGateway()
{
    return {&gxsmsOpen, &gxsmsClose, &gxsmsSendEx, &gxsmsGetErrorText};
}

CSmsSender::CSmsSender(IShellPageOwner& owner, tagSmsGateway gateway, std::wstring baseUrl)
    : m_owner(owner), m_gateway(gateway), m_baseUrl(std::move(baseUrl))
{
}

void CSmsSender::Tell(const std::wstring& text)
{
    m_owner.ShowMessage(text, L"提示", PAGE_ICON::INFORMATION);
}

// Names the empty field at fault. NONE covers both success and a gateway failure; m_sent tells
// them apart.
SMS_FIELD CSmsSender::Send(const tagSmsFields& f)
{
    m_sent = false;
    if (f.user.empty()) {
        Tell(L"请输入用户名");
        return SMS_FIELD::USER;
    }
    if (f.mobile.empty()) {
        Tell(L"请输入要发送的手机号");
        return SMS_FIELD::MOBILE;
    }
    if (f.text.empty()) {
        Tell(L"请输入短信内容");
        return SMS_FIELD::TEXT;
    }
    void* session = m_gateway.open(PW2A(m_baseUrl).c_str(), PW2A(f.user).c_str(), PW2A(f.password).c_str());
    if (!session) {
        Tell(L"无法打开短信接口");
        return SMS_FIELD::NONE;
    }
    const int result = m_gateway.sendEx(session, PW2A(f.mobile).c_str(), PW2A(f.text).c_str(), 0);
    if (result < 1) {
        const char* error = m_gateway.errorText(session);
        // The error text is fetched and converted while the session is still open; a null text
        // becomes an empty one.
        const std::wstring text = PA2W(error ? error : "");
        m_gateway.close(session);
        Tell(text);
        return SMS_FIELD::NONE;
    }
    m_gateway.close(session);
    m_sent = true;
    Tell(L"短信发送成功");
    return SMS_FIELD::NONE;
}

std::wstring CSmsSender::BaseUrlFrom(CShellSettings& settings)
{
    const std::wstring url = settings.Ini().ReadString(L"SmsGateway", L"Url", L"");
    const std::wstring tail = L"/cgi/";
    const bool http = url.rfind(L"http://", 0) == 0 || url.rfind(L"https://", 0) == 0;
    if (!http || url.size() < tail.size() || url.compare(url.size() - tail.size(), tail.size(), tail) != 0)
        return kDefaultBaseUrl;
    return url;
}
