// mediapeer: a headless client for tests across processes. It signs in to
// the stand-in servers through the server connection library as the account
// it is given, which starts the process's local relay, and then takes one
// command per line on stdin and prints one event per line on stdout:
//
//   events:   ready | connected | login <ret> <uid> | relay <udp port>
//             | mcu-list | disconnected <reason> | error <text>
//   commands: port            -> port <udp port of the local relay>
//             mcu             -> mcu <ip0> <ip1> <ip2> <port> per relay the
//                                server named, then "mcu end"
//             drop <cause>    -> drop <cause> <count> (the cause's number in
//                                media/MediaDrops.h)
//             quit
//   streams (addresses dotted, a set is <ip0> <ip1> <ip2> <port>, a proxy
//   <type> <host> <port> <user> <password> with "-" for none):
//             channel audio|video <id>        -> channel <medium> <id>
//             send audio|video udp|tcp <channel> <set> [<proxy>]
//                                             -> sender made | error ...
//             receive audio|video udp|tcp <channel> <set A> <set B> [<proxy>]
//                                             -> receiver made | error ...
//             feed audio|video <count> <size> -> fed <medium> <count>
//                                (numbered; every tenth video frame a key)
//             feed h264 <count> 0             -> fed h264 <count> (320x240
//                                H.264 frames, each once the channels hold
//                                fewer than 3)
//             check                           -> checking h264 (received
//                                video frames are checked for order and
//                                decoded from now on)
//             tone send|play [<hz> <amplitude>] -> tone sending|playing (the
//                                audio engine on a virtual sound system: a
//                                capture channel hearing the tone, 1000 Hz
//                                and 8000 by default, into the audio
//                                channels made so far; or a player channel
//                                playing what the receivers deliver)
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
//   stream events: sender-connected <medium> <ip>
//             | receiver-connected <medium> <ip> | keyframe-request
//
// Usage: mediapeer <host> <node port> <user> <password> <domain> <version>
//
// The program's thread runs the headless loop that plays the user-interface
// thread of the server client; stdin is read on a thread of its own that
// posts each line to the loop.
#include <cstdio>
#include <iostream>
#include <list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/HeadlessLoop.h"
#include "base/ThreadLoop.h"
#include "interfaces/IKVMTC2S.h"
#include "interfaces/KVMTC2SNotifyBase.h"
#include "PeerStreams.h"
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

class CMediaPeer : public CKVMTC2SNotifyBase {
public:
    CMediaPeer(CHeadlessLoop& loop, PeerArgs args) : m_loop(loop), m_args(std::move(args)), m_streams(Print) {}

    bool Start()
    {
        m_client = CreateKVClient(*this);
        return m_client && m_client->Connect(m_args.host, m_args.port, 0, "", 0, "", "");
    }
    void Stop()
    {
        // Before the relay goes with the server client: it would free the
        // channels still registered.
        std::istringstream none;
        m_streams.Command("release", none);
        if (m_relayTimer)
            m_loop.KillTimer(m_relayTimer);
        m_relayTimer = 0;
        if (m_client)
            m_client->Release();
        m_client = nullptr;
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
        } else if (!word.empty() && !m_streams.Command(word, in)) {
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
    void OnMCUList() override { Print("mcu-list"); }

private:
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
    IThreadLoop::TimerId m_relayTimer = 0;
    CPeerStreams m_streams;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: mediapeer <host> <node port> <user> <password> <domain> <version>\n");
        return 2;
    }
    PeerArgs args{argv[1], static_cast<std::uint16_t>(std::stoul(argv[2])), argv[3], argv[4], argv[5], argv[6]};
    // Never destroyed: the stdin thread may still post a line while the
    // process ends.
    auto& loop = *new CHeadlessLoop;
    SetCurrentThreadLoop(&loop);
    auto& peer = *new CMediaPeer(loop, args);
    if (!peer.Start()) {
        Print("error cannot connect");
        return 1;
    }
    Print("ready");
    std::thread([&loop, &peer] {
        std::string line;
        while (std::getline(std::cin, line))
            loop.Post([&peer, line] { peer.Command(line); });
        loop.Post([&loop] { loop.Quit(); });
    }).detach();
    loop.Run();
    peer.Stop();
    return 0;
}
