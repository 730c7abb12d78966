#pragma once
// COCXMsgWnd: the running main program's rendezvous. A second instance
// started with a chat request or a broadcast link hands it over here; other
// programs of the suite (the updater) connect to learn that the main program
// runs. It exists from the main window's child-window creation to its
// destruction.
//
// Threads: Create and DestroyWindow on the user-interface thread. Requests
// arrive on the hand-over server's thread and are posted to the loop given
// at construction; the target is called only there.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ThreadLoop.h"

namespace kvhandover {
class CHandoverServer;
}

class IOCXMsgWndTarget {
public:
    virtual ~IOCXMsgWndTarget() = default;
    // A chat request: open (or bring up) the session with that user.
    virtual void OpenSessionById(std::uint32_t userId) = 0;
    // A broadcast link: show the main window, open the broadcast centre and
    // play the item there once it exists.
    virtual void StartCast(int castId, int castKind) = 0;
};

class COCXMsgWnd {
public:
    // socketPath: kvhandover::MainProgramSocketPath() in the program.
    COCXMsgWnd(IOCXMsgWndTarget& target, IThreadLoop& uiLoop, std::wstring socketPath);
    ~COCXMsgWnd();
    COCXMsgWnd(const COCXMsgWnd&) = delete;
    COCXMsgWnd& operator=(const COCXMsgWnd&) = delete;

    // False when the socket cannot be had (another instance holds it).
    bool Create();
    void DestroyWindow();

    // The receiving end of a chat request (user-interface thread): the user
    // id text as the sender wrote it.
    int OnHandoverChat(const std::wstring& userIdText);

private:
    // A request handed over, on the user-interface thread.
    void Deliver(const std::vector<std::wstring>& fields);

    IOCXMsgWndTarget* m_target;  // user-interface thread; null once destroyed
    CLoopToken m_posts;
    std::unique_ptr<kvhandover::CHandoverServer> m_server;
};

// The sending side, for a second instance: hand a request to the running
// main program; true when it took it.
bool HandOverChatRequest(const std::wstring& socketPath, const std::wstring& userIdText);
bool HandOverCastRequest(const std::wstring& socketPath, int castId, int castKind);
