// mediapeer: a headless client for tests across processes. It signs in to
// the stand-in servers through the server connection library as the account
// it is given, which starts the process's local relay, and then takes one
// command per line on stdin and prints one event per line on stdout:
//
//   events:   ready | connected | login <ret> <uid> | relay <udp port>
//             | mcu-list | nat <ip> <port> | disconnected <reason>
//             | error <text>
//   commands: port            -> port <udp port of the local relay>
//             mcu             -> mcu <ip0> <ip1> <ip2> <port> per relay the
//                                server named, then "mcu end"
//             drop <cause>    -> drop <cause> <count> (the cause's number in
//                                media/MediaDrops.h)
//             link <uid>      -> link <uid> probing|connected|failed|none
//                                (the peer-to-peer manager's record)
//   timings (<us>: the system's monotonic clock, in microseconds):
//             linktime <uid>  -> started <us>, then linked <uid> <us> once
//                                the link this side starts is connected
//             await <uid>     -> awaiting <uid>, then linked <uid> <us> once
//                                a link the other side starts is connected
//             echo            -> echo <us>: a "MESSAGE" to oneself and back
//             quit
//   boards: the "board" commands of PeerBoards.h
//   streams (addresses dotted, a set is <ip0> <ip1> <ip2> <port>, a proxy
//   <type> <host> <port> <user> <password> with "-" for none):
//             channel audio|video <id>        -> channel <medium> <id>
//             send audio|video udp|tcp <channel> <set> [<proxy>]
//                                             -> sender made | error ...
//             receive audio|video udp|tcp <channel> <set A> <set B> [<proxy>]
//                                             -> receiver made | error ...
//             receive audio|video p2p <channel> <peer uid>
//                                             -> receiver made | error ...
//             feed audio|video <count> <size> -> fed <medium> <count>
//                                (numbered; every tenth video frame a key)
//             feed h264 <count> 0             -> fed h264 <count> (320x240
//                                H.264 frames, each once the channels hold
//                                fewer than 3)
//             check                           -> checking h264 (received
//                                video frames are checked for order and
//                                decoded from now on)
//             tone send|play [device | <hz> <amplitude> [<pulses>]]
//                                             -> tone sending|playing (the
//                                audio engine on a virtual sound system, or
//                                with "device" on the process's sound
//                                devices, hearing what they hear: a
//                                capture channel hearing the tone, 1000 Hz
//                                and 8000 by default, into the audio
//                                channels made so far; or a player channel
//                                playing what the receivers deliver). With
//                                pulses per second, the tone swells and
//                                fades that often (sin^2): the capture
//                                channel's variable-bit-rate encoder takes
//                                a steady tone for background noise and
//                                codes it at its lowest rate
//             tone save <path>                -> tone saved <samples> (what
//                                was played, 16-bit little-endian at 16 kHz)
//             tone stop                       -> tone stopped
//             enable 0|1                      -> enabled <0|1> (receivers)
//             keyframe                        -> keyframe asked (receivers)
//             poll                            -> poll <endpoints disconnected>
//             stats                           -> stats audio-received <n>
//                                video-received <n> audio-sent <n>
//                                h264-decoded <n> h264-errors <n>
//             release                         -> released
//   desktop and file streams (sets and proxies as above):
//             fchannel file|desktop <id>      -> channel <medium> <id>
//             fsend file|desktop udp|tcp <channel> <set> [<proxy>]
//                                             -> sender made | error ...
//             freceive file|desktop udp|tcp <channel> <set A> <set B> [<proxy>]
//             freceive file|desktop p2p|p2ptcp <channel> <peer uid>
//                                             -> receiver made <n> | error ...
//                                (a receiving file channel checksums what
//                                arrives and acknowledges each frame
//                                upstream with 8 bytes)
//             sendfile <channel> <bytes>      -> sending-file <channel>, then
//                                sent-file <channel> <bytes> <checksum> (a
//                                generated file in 64 KiB frames, paced on
//                                the receiver's acknowledgements and the
//                                channel's backlog)
//             desktop-feed <channel> <count>  -> desktop-fed <channel>
//             fstats                          -> fstats <channel> received <n>
//                                checksum <hex> acks <n> | dstats <channel>
//                                frames <n> sinks <n> ..., then fstats end
//             fpoll                           -> fpoll <endpoints disconnected>
//             frelease-receiver file|desktop <n> -> receiver released
//             frelease-channel <desktop id>   -> channel released <id>
//             frelease                        -> freleased
//   stream events: sender-connected <medium> <ip>
//             | receiver-connected <medium> <ip> | keyframe-request
//
// Usage: mediapeer <host> <node port> <user> <password> <domain> <version>
//
// The program's thread runs the headless loop that plays the user-interface
// thread of the server client and of the peer-to-peer manager, which it
// hosts as the main program does: the manager's commands travel as
// "USER_DATA" with "subcmd" 13, the first relay is its NAT discovery server.
// stdin is read on a thread of its own that posts each line to the loop.
#include <cstdio>
#include <iostream>
#include <atomic>
#include <chrono>
#include <memory>
#include <list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/HeadlessLoop.h"
#include "base/ThreadLoop.h"
#include "interfaces/IKVMTC2S.h"
#include "interfaces/IP2P.h"
#include "interfaces/P2PNetInfo.h"
#include "interfaces/KVMTC2SNotifyBase.h"
#include "PeerFileStreams.h"
#include "PeerBoards.h"
#include "PeerStreams.h"
#include "media/MTP2P.h"
#include "media/MediaDrops.h"

namespace {

void Print(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string Dotted(std::uint32_t ip)
{
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." + std::to_string((ip >> 8) & 255) +
           "." + std::to_string(ip & 255);
}

struct PeerArgs {
    std::string host;
    std::uint16_t port = 0;
    std::string user;
    std::string password;
    std::string domain;
    std::string version;
};

constexpr std::uint32_t kSubCmdP2P = 13;

class CMediaPeer : public CKVMTC2SNotifyBase, public IP2PNotify {
public:
    CMediaPeer(CHeadlessLoop& loop, PeerArgs args)
        : m_loop(loop), m_args(std::move(args)), m_streams(Print), m_fileStreams(Print)
    {
    }

    bool Start()
    {
        m_p2p = CreateP2P(*this);
        m_client = CreateKVClient(*this);
        return m_p2p && m_client && m_client->Connect(m_args.host, m_args.port, 0, "", 0, "", "");
    }
    void Stop()
    {
        // Before the relay goes with the server client: it would free the
        // channels still registered.
        std::istringstream none;
        m_fileStreams.Command("frelease", none);
        m_streams.Command("release", none);
        m_boards.ReleaseAll();
        if (m_relayTimer)
            m_loop.KillTimer(m_relayTimer);
        m_relayTimer = 0;
        if (m_client)
            m_client->Release();
        m_client = nullptr;
        m_stopping.store(true);
        for (std::thread& t : m_watchers)
            t.join();
        m_watchers.clear();
        if (m_p2p)
            m_p2p->Release();
        m_p2p = nullptr;
    }

    void Command(const std::string& line)
    {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "quit") {
            m_loop.Quit();
        } else if (word == "port") {
            Print("port " + std::to_string(m_client ? m_client->GetLocalUDPPort() : 0));
        } else if (word == "mcu") {
            PrintRelays();
        } else if (word == "drop") {
            int cause = -1;
            in >> cause;
            if (cause < 0 || cause >= static_cast<int>(EMediaDrop::Count)) {
                Print("error no such cause");
                return;
            }
            Print("drop " + std::to_string(cause) + " " +
                  std::to_string(GetMediaDropCount(static_cast<EMediaDrop>(cause))));
        } else if (word == "linktime" || word == "await") {
            std::uint32_t uid = 0;
            in >> uid;
            Watch(uid, word == "linktime");
        } else if (word == "echo") {
            CCmdPacket message;
            message.PutAttrib("text", "echo");
            m_echoStart = NowUs();
            if (m_client)
                m_client->SendMessage(m_uid, message);
        } else if (word == "link") {
            std::uint32_t uid = 0;
            in >> uid;
            Print("link " + std::to_string(uid) + " " + LinkState(uid));
        } else if (!word.empty() && !m_streams.Command(word, in) && !m_fileStreams.Command(word, in) &&
                   !m_boards.Command(word, in)) {
            Print("error unknown command " + word);
        }
    }

    void OnConnected() override
    {
        Print("connected");
        m_client->Login(m_args.user, m_args.password, m_args.domain, m_args.version, "");
    }
    void OnDisconnected(int reason) override
    {
        Print("disconnected " + std::to_string(reason));
        m_loop.Quit();
    }
    void OnLogin(std::uint16_t ret, std::uint32_t fromuid) override
    {
        Print("login " + std::to_string(ret) + " " + std::to_string(fromuid));
        if (ret == 0)
            m_uid = fromuid;
        if (ret != 0 || m_relayTimer)
            return;
        // The server client starts the local relay when the server reports
        // the public address, just after the sign-in.
        m_relayTimer = m_loop.SetTimer(10, [this] {
            const std::uint16_t port = m_client ? m_client->GetLocalUDPPort() : 0;
            if (port == 0)
                return;
            m_loop.KillTimer(m_relayTimer);
            m_relayTimer = 0;
            Print("relay " + std::to_string(port));
        });
    }
    void OnMCUList() override
    {
        Print("mcu-list");
        std::uint32_t ip0 = 0, ip1 = 0, ip2 = 0;
        std::uint16_t port = 0;
        if (m_client && m_client->GetFirstMCU(ip0, ip1, ip2, port) >= 0 && m_p2p)
            m_p2p->SetNATServer(ip0, port);
    }
    void OnMessage(std::uint32_t fromuid, CCmdPacket&) override
    {
        if (fromuid == m_uid && m_echoStart)
            Print("echo " + std::to_string(NowUs() - m_echoStart));
        m_echoStart = 0;
    }
    void OnUserData(std::uint32_t, CCmdPacket& packet) override
    {
        if (packet.GetAttribUL("subcmd") == kSubCmdP2P && m_p2p)
            m_p2p->OnP2PCommand(packet);
    }

    void SendP2PCommand(std::uint32_t touid, CCmdPacket& packet) override
    {
        packet.PutAttribUL("subcmd", kSubCmdP2P);
        if (m_client)
            m_client->SendUserData(touid, packet);
    }
    void GetLocalNetInfo(P2P_NET_INFO& info) override { info = P2PNetInfoOf(m_client); }
    std::uint32_t GetLocalUserID() override { return m_uid; }
    void OnNATAddress(std::uint32_t ip, std::uint16_t port) override
    {
        if (m_client) {
            m_client->SetNATIP(ip);
            m_client->SetNATPort(port);
        }
        Print("nat " + Dotted(ip) + " " + std::to_string(port));
    }

private:
    static long long NowUs()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // A thread of its own watches the record, so that the moment it turns
    // connected is not rounded to a loop timer's millisecond. A link this
    // side does not start is first seen to be replaced (the other side's
    // START makes it probing again). The watcher is started, and the start's
    // line printed, outside the timed span: the time runs from StartLink,
    // whose START the loop sends before it prints.
    void Watch(std::uint32_t uid, bool start)
    {
        auto* p2p = dynamic_cast<CMTP2P*>(m_p2p);
        if (!p2p) {
            Print("error no peer-to-peer manager");
            return;
        }
        const bool wasConnected = !start && p2p->IsPeerConnected(uid);
        auto armed = std::make_shared<std::atomic<bool>>(!start);
        m_watchers.emplace_back([this, p2p, uid, wasConnected, armed] {
            bool replaced = !wasConnected;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (std::chrono::steady_clock::now() < deadline && !m_stopping.load()) {
                if (!armed->load()) {
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                    continue;
                }
                const bool connected = p2p->IsPeerConnected(uid);
                if (!connected)
                    replaced = true;
                if (connected && replaced) {
                    Print("linked " + std::to_string(uid) + " " + std::to_string(NowUs()));
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
            Print("error link " + std::to_string(uid) + " not connected");
        });
        if (start) {
            const long long at = NowUs();
            p2p->StartLink(uid, "VUD_IM");
            armed->store(true);
            m_loop.Post([at] { Print("started " + std::to_string(at)); });
        } else {
            Print("awaiting " + std::to_string(uid));
        }
    }

    std::string LinkState(std::uint32_t uid)
    {
        auto* p2p = dynamic_cast<CMTP2P*>(m_p2p);
        if (!p2p)
            return "none";
        if (p2p->IsPeerFailed(uid))
            return "failed";
        if (p2p->IsPeerConnected(uid))
            return "connected";
        return p2p->GetPeer(uid) ? "probing" : "none";
    }

    void PrintRelays()
    {
        std::uint32_t ip0 = 0, ip1 = 0, ip2 = 0;
        std::uint16_t port = 0;
        for (int i = m_client ? m_client->GetFirstMCU(ip0, ip1, ip2, port) : -1, first = i; i >= 0;) {
            Print("mcu " + Dotted(ip0) + " " + Dotted(ip1) + " " + Dotted(ip2) + " " + std::to_string(port));
            i = m_client->GetNextMCU(i, ip0, ip1, ip2, port);
            if (i == first)
                break;
        }
        Print("mcu end");
    }

    CHeadlessLoop& m_loop;
    PeerArgs m_args;
    IKVMTC2S* m_client = nullptr;
    IP2P* m_p2p = nullptr;
    std::uint32_t m_uid = 0;
    long long m_echoStart = 0;
    std::vector<std::thread> m_watchers;
    std::atomic<bool> m_stopping{false};
    IThreadLoop::TimerId m_relayTimer = 0;
    CPeerStreams m_streams;
    CPeerFileStreams m_fileStreams;
    CPeerBoards m_boards{Print};
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: mediapeer <host> <node port> <user> <password> <domain> <version>\n");
        return 2;
    }
    PeerArgs args{argv[1], static_cast<std::uint16_t>(std::stoul(argv[2])), argv[3], argv[4], argv[5], argv[6]};
    // Held to the process's end by a static pointer: the stdin thread may
    // still post a line while the process ends. What it posts after the
    // loop stopped never runs, so the peer goes before the end.
    static CHeadlessLoop* const loop = new CHeadlessLoop;
    SetCurrentThreadLoop(loop);
    auto peer = std::make_unique<CMediaPeer>(*loop, args);
    if (!peer->Start()) {
        Print("error cannot connect");
        peer->Stop();
        return 1;
    }
    Print("ready");
    std::thread([target = peer.get()] {
        std::string line;
        while (std::getline(std::cin, line))
            loop->Post([target, line] { target->Command(line); });
        loop->Post([] { loop->Quit(); });
    }).detach();
    loop->Run();
    peer->Stop();
    peer.reset();
    return 0;
}
