#pragma once
// Instance hand-over: the running main program listens on a local socket in
// the user's private runtime folder; a second instance hands its request over
// that socket and ends. Only processes of the same user are served (peer
// credentials are checked on both ends). Being able to connect is also how
// other programs of the suite (the updater) learn that the main program runs.
//
// A request is a short list of text fields (the first names the kind, for
// example "chat" or "cast"); on the wire: a 32-bit big-endian length, then the
// fields in UTF-8, each ended by a NUL; the server answers one byte 'K' once
// it has taken the request.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kvhandover {

// The largest request a server accepts.
inline constexpr std::uint32_t kMaxRequest = 4096;

// The socket of the main program: UserRuntimeFolder() + the rendezvous name;
// "" when no private runtime folder can be had.
std::wstring MainProgramSocketPath();

enum class SendResult {
    NoInstance,  // nobody listens: the caller is the first instance
    Delivered,   // the running instance took the request
    Failed,      // someone listens but did not take it (another user, a fault)
};

// Connects, sends the fields and waits up to timeoutMs for the answer.
// Any thread.
SendResult SendRequest(const std::wstring& socketPath, const std::vector<std::wstring>& fields,
                       int timeoutMs = 2000);

// True when a process of this user listens on the socket. Any thread.
bool IsListening(const std::wstring& socketPath);

class CHandoverServer {
public:
    // Runs on the server's own thread, once per request taken.
    using Handler = std::function<void(const std::vector<std::wstring>& fields)>;

    CHandoverServer(std::wstring socketPath, Handler handler);
    ~CHandoverServer();
    CHandoverServer(const CHandoverServer&) = delete;
    CHandoverServer& operator=(const CHandoverServer&) = delete;

    // Takes the socket (a lock file beside it makes sure only one process
    // does; a socket left by a process that died is replaced) and starts the
    // server thread. False when another process holds it or it cannot be
    // made. Start and Stop: the owner's thread.
    bool Start();
    // Stops the thread, removes the socket; the handler is not called after.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

    // Requests refused because the peer was another user; any thread.
    unsigned RefusedCount() const { return m_refused.load(); }

private:
    void Run();
    void Serve(int fd);

    std::wstring m_path;
    Handler m_handler;
    int m_listen = -1;
    int m_lock = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<unsigned> m_refused{0};
};

}  // namespace kvhandover
