/*
 * Carries chat and cast requests between two instances as lists of text fields, the first naming
 * the kind. The free functions send such a list. On the receiving side the server's callback posts
 * a copy to the loop, where Deliver checks kind and field count before it calls the target.
 */
#include "shell/OCXMsgWnd.h"

#include "base/ThreadLoop.h"
#include "handover/Handover.h"
#include "shell/ShellHelpers.h"
#include "shell/TelvoraApp.h"

namespace {

constexpr wchar_t kChat[] = L"chat";
constexpr wchar_t kCast[] = L"cast";

// std::stoi throws on text without a leading number and on values outside int; both become 0, so a
// malformed field raises no exception in the loop.
int ToInt(const std::wstring& text)
{
    try {
        return std::stoi(text);
    } catch (...) {
        return 0;
    }
}

}  // namespace

COCXMsgWnd::COCXMsgWnd(IOCXMsgWndTarget& target, IThreadLoop& uiLoop, std::wstring socketPath)
    : m_target(&target), m_posts(uiLoop)
{
    // Server thread: only a copy of the request crosses to the loop.
    m_server = std::make_unique<kvhandover::CHandoverServer>(
        std::move(socketPath),
        [this](const std::vector<std::wstring>& fields) { m_posts.Post([this, fields] { Deliver(fields); }); });
}

COCXMsgWnd::~COCXMsgWnd()
{
    DestroyWindow();
}

bool COCXMsgWnd::Create()
{
    return m_server->Start();
}

void COCXMsgWnd::DestroyWindow()
{
    // The server thread is joined first: nothing is posted after this.
    m_server->Stop();
    m_posts.Cancel();
    // Deliver and OnHandoverChat test this pointer, so either does nothing once the window is
    // destroyed.
    m_target = nullptr;
}

int COCXMsgWnd::OnHandoverChat(const std::wstring& userIdText)
{
    if (m_target)
        m_target->OpenSessionById(StrToUL(userIdText));
    return 0;
}

void COCXMsgWnd::Deliver(const std::vector<std::wstring>& fields)
{
    if (!m_target || fields.empty())
        return;
    // An unknown kind or a list too short for its kind is dropped; extra fields are ignored.
    if (fields[0] == kChat && fields.size() >= 2) {
        m_target->OpenSessionById(StrToUL(fields[1]));
    } else if (fields[0] == kCast && fields.size() >= 3) {
        m_target->StartCast(ToInt(fields[1]), ToInt(fields[2]));
    }
}

bool HandOverChatRequest(const std::wstring& socketPath, const std::wstring& userIdText)
{
    return kvhandover::SendRequest(socketPath, {kChat, userIdText}) != kvhandover::SendResult::NoInstance;
}

bool HandOverCastRequest(const std::wstring& socketPath, int castId, int castKind)
{
    return kvhandover::SendRequest(socketPath, {kCast, std::to_wstring(castId), std::to_wstring(castKind)}) !=
           kvhandover::SendResult::NoInstance;
}
