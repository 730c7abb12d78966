#include "shell/OCXMsgWnd.h"

#include <mutex>

#include "base/ThreadLoop.h"
#include "handover/Handover.h"
#include "shell/ShellHelpers.h"
#include "shell/TelvoraApp.h"

namespace {

constexpr wchar_t kChat[] = L"chat";
constexpr wchar_t kCast[] = L"cast";

int ToInt(const std::wstring& text)
{
    try {
        return std::stoi(text);
    } catch (...) {
        return 0;
    }
}

}  // namespace

// Shared with the calls posted to the loop, so that a request still queued
// when the window goes finds it gone instead of a freed object.
struct COCXMsgWnd::State {
    std::mutex lock;
    IOCXMsgWndTarget* target;
    IThreadLoop& loop;
    kvhandover::CHandoverServer server;

    State(IOCXMsgWndTarget& t, IThreadLoop& l, std::wstring path, kvhandover::CHandoverServer::Handler handler)
        : target(&t), loop(l), server(std::move(path), std::move(handler))
    {
    }

    IOCXMsgWndTarget* Target()
    {
        std::lock_guard<std::mutex> g(lock);
        return target;
    }
};

COCXMsgWnd::COCXMsgWnd(IOCXMsgWndTarget& target, IThreadLoop& uiLoop, std::wstring socketPath)
{
    auto handler = [this](const std::vector<std::wstring>& fields) {
        // Server thread: only the weak state crosses to the loop.
        std::weak_ptr<State> weak = m_state;
        auto state = m_state;
        if (!state)
            return;
        state->loop.Post([weak, fields] {
            auto s = weak.lock();
            if (!s)
                return;
            IOCXMsgWndTarget* t = s->Target();
            if (!t)
                return;
            if (fields[0] == kChat && fields.size() >= 2) {
                t->OpenSessionById(StrToUL(fields[1]));
            } else if (fields[0] == kCast && fields.size() >= 3) {
                t->StartCast(ToInt(fields[1]), ToInt(fields[2]));
            }
        });
    };
    m_state = std::make_shared<State>(target, uiLoop, std::move(socketPath), std::move(handler));
}

COCXMsgWnd::~COCXMsgWnd()
{
    DestroyWindow();
}

bool COCXMsgWnd::Create()
{
    return m_state->server.Start();
}

void COCXMsgWnd::DestroyWindow()
{
    m_state->server.Stop();
    std::lock_guard<std::mutex> g(m_state->lock);
    m_state->target = nullptr;
}

int COCXMsgWnd::OnHandoverChat(const std::wstring& userIdText)
{
    if (IOCXMsgWndTarget* t = m_state->Target())
        t->OpenSessionById(StrToUL(userIdText));
    return 0;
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
