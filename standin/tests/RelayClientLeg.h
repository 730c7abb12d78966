#pragma once
// A client leg of the relay built on the client's own reliable session: it
// sends each session packet behind its datagram header from its own UDP
// socket and hands the session the packets of the datagrams the relay sends
// it. Frames go out one at a time, as the client's endpoints send them.
//
// Threads: the test's; Pump drives every leg until a condition holds.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "RelayPeers.h"
#include "media/SCTPSession.h"

namespace relaytest {

class CClientLeg : public CSCTPSession {
public:
    // prefix: the header of what the leg sends; inCommand and inHeader: the
    // command of the relay's session datagrams to it and their header size.
    CClientLeg(std::uint16_t port, const char* relay, std::string prefix, std::uint8_t inCommand, int inHeader,
               const char* local = "127.0.0.1")
        : peer(local),
          m_port(port),
          m_relay(relay),
          m_prefix(std::move(prefix)),
          m_inCommand(inCommand),
          m_inHeader(inHeader)
    {
        Connect();
    }
    ~CClientLeg() override { ReleaseConnections(); }

    void SetPrefix(std::string prefix) { m_prefix = std::move(prefix); }
    void Queue(std::string frame) { m_out.push_back(std::move(frame)); }
    // Every queued frame handed to the session and acknowledged.
    bool AllSent() { return m_out.empty() && CanSendFrameData(); }
    // Whether one of the other datagrams begins with head.
    bool Heard(const std::string& head) const
    {
        for (const CDatagram& d : others)
            if (d.bytes.compare(0, head.size(), head) == 0)
                return true;
        return false;
    }

    // What arrives on the socket, up to that many datagrams of it (a leg
    // that reads slowly); true when the leg did anything.
    bool Poll(std::size_t maxDatagrams = SIZE_MAX)
    {
        bool busy = false;
        for (std::size_t read = 0; read < maxDatagrams; ++read) {
            auto d = peer.Receive(0);
            if (!d)
                break;
            busy = true;
            if (d->bytes.size() >= static_cast<std::size_t>(m_inHeader) + 12 &&
                static_cast<std::uint8_t>(d->bytes[1]) == m_inCommand)
                OnReceivedPacket(d->bytes.data() + m_inHeader, static_cast<int>(d->bytes.size()) - m_inHeader);
            else
                others.push_back(*d);
        }
        if (!m_out.empty() && CanSendFrameData()) {
            SendFrameData(m_out.front().data(), static_cast<int>(m_out.front().size()));
            m_out.pop_front();
        }
        for (int i = 0; i < 64 && DoSendData(); ++i)
            busy = true;
        return busy;
    }

    void OnSCTPSessionNotifyReceivedFrame(const char* data, int len) override
    {
        frames.emplace_back(data, static_cast<std::size_t>(len));
    }
    void OnSCTPSessionNotifySendData(const char* data, int len) override
    {
        peer.Send(m_port, m_prefix + std::string(data, static_cast<std::size_t>(len)), m_relay);
    }

    CUdpPeer peer;
    std::vector<std::string> frames;
    std::vector<CDatagram> others;

private:
    std::uint16_t m_port;
    const char* m_relay;
    std::string m_prefix;
    std::uint8_t m_inCommand;
    int m_inHeader;
    std::deque<std::string> m_out;
};

// Runs step until done holds or the time runs out, resting a millisecond
// whenever a step did nothing.
inline bool Drive(const std::function<bool()>& step, const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done())
            return true;
        if (!step())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Polls every leg until done holds or the time runs out.
inline bool Pump(const std::vector<CClientLeg*>& legs, const std::function<bool()>& done, int timeoutMs = 20000)
{
    return Drive(
        [&] {
            bool busy = false;
            for (CClientLeg* leg : legs)
                busy = leg->Poll() || busy;
            return busy;
        },
        done, timeoutMs);
}

// Frames of a few sizes, each telling its number; a video frame's first
// byte says whether it is a key frame.
inline std::vector<std::string> TestFrames(int count, bool video)
{
    std::vector<std::string> frames;
    for (int i = 0; i < count; ++i) {
        const std::size_t size = 2 + static_cast<std::size_t>((i * 7919) % 9000);
        std::string f(size, static_cast<char>('a' + i % 26));
        f[0] = video ? (i % 10 == 0 ? '\1' : '\0') : static_cast<char>(i + 1);
        f[1] = static_cast<char>(i);
        frames.push_back(f);
    }
    return frames;
}

}  // namespace relaytest
