#pragma once
// A loopback peer that plays a fixed script on every connection it accepts,
// one connection after the other: for the replies a real server cannot be
// made to give (split byte by byte, malformed, late, never).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

    explicit CScriptedPeer(std::vector<Step> script);
    ~CScriptedPeer();
    CScriptedPeer(const CScriptedPeer&) = delete;
    CScriptedPeer& operator=(const CScriptedPeer&) = delete;

    std::uint16_t Port() const { return m_port; }
    // Bytes the Expect steps of connection i read.
    std::string Received(int i = 0);
    int Connections();
    // Connections whose other side closed while the peer still waited or
    // after its script had ended.
    int ClosedByOtherSide();
    void Release();

private:
    void Run();
    void Serve(int fd, std::size_t index);
    // Waits for fd to be readable; false when the peer stops.
    bool WaitReadable(int fd);

    std::vector<Step> m_script;
    int m_listen = -1;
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
