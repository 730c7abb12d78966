#pragma once
// A loopback peer that plays a fixed script on every connection it accepts,
// one connection after the other: for the replies a real server cannot be
// made to give (split byte by byte, malformed, late, never). The script is a
// list of steps, or a test's own function for an exchange that reacts to what
// it reads.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nettest/Fd.h"

namespace nettest {

class CScriptedPeer {
public:
    struct Step {
        enum class Kind { Expect, ExpectUntil, Send, Hold, WaitRelease, Close, Echo };
        Kind kind;
        std::string bytes;    // Send: what; ExpectUntil: the delimiter
        std::size_t count;    // Expect: how many bytes
        std::size_t chunk;    // Send: bytes per segment (0: all at once)
    };
    // Reads exactly n bytes.
    static Step Expect(std::size_t n) { return {Step::Kind::Expect, {}, n, 0}; }
    // Reads until the bytes read end with delimiter.
    static Step ExpectUntil(std::string delimiter) { return {Step::Kind::ExpectUntil, std::move(delimiter), 0, 0}; }
    // Sends bytes, chunk bytes per segment with a short pause between them.
    static Step Send(std::string bytes, std::size_t chunk = 0) { return {Step::Kind::Send, std::move(bytes), 0, chunk}; }
    // Never answers: waits until the other side closes or the peer stops.
    static Step Hold() { return {Step::Kind::Hold, {}, 0, 0}; }
    // Waits until Release() is called.
    static Step WaitRelease() { return {Step::Kind::WaitRelease, {}, 0, 0}; }
    static Step Close() { return {Step::Kind::Close, {}, 0, 0}; }
    // Sends back everything until the other side closes.
    static Step Echo() { return {Step::Kind::Echo, {}, 0, 0}; }

    // Runs on the peer's thread with the accepted connection; the peer's
    // destructor waits for it to return, so it must give up on its own (the
    // readers of LoopbackPort.h all have a time limit).
    using Handler = std::function<void(CFd& connection)>;

    explicit CScriptedPeer(std::vector<Step> script);
    explicit CScriptedPeer(Handler handler);
    ~CScriptedPeer();
    CScriptedPeer(const CScriptedPeer&) = delete;
    CScriptedPeer& operator=(const CScriptedPeer&) = delete;

    std::uint16_t Port() const { return m_port; }
    // Bytes the Expect steps of connection i read (none with a handler).
    std::string Received(int i = 0);
    // Connections accepted so far, the one being served included.
    int Connections();
    // Connections whose other side closed while the steps still waited or
    // after they had ended.
    int ClosedByOtherSide();
    void Release();

private:
    void Start();
    void Run();
    void Serve(int fd, std::size_t index);
    // Waits for fd to be readable; false when the peer stops.
    bool WaitReadable(int fd);

    std::vector<Step> m_script;
    Handler m_handler;
    CFd m_listen;
    int m_wake[2] = {-1, -1};
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_bReleased = false;
    std::vector<std::string> m_received;
    int m_closed = 0;
    std::thread m_thread;
};

}  // namespace nettest
