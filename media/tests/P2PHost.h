#pragma once
// A fake host of the peer-to-peer manager for the tests: it records the
// commands the manager sends, answers with fixed network information and
// user id, and checks that every call comes on the thread that made it.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/CmdPacket.h"
#include "interfaces/IP2P.h"

namespace p2ptest {

constexpr std::uint32_t kOwnId = 1001;

// One command the manager handed to its host.
struct Sent {
    std::uint32_t to = 0;
    std::string vud;
    std::string type;
    std::map<std::string, std::string> attributes;  // without "p2ptype"
};

class CFakeHost : public IP2PNotify {
public:
    P2P_NET_INFO info{0x0a000001, 0x01020304, 5000, 6000, 3, 1};
    std::vector<Sent> sent;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> natAddresses;

    void SendP2PCommand(std::uint32_t touid, CCmdPacket& packet) override
    {
        OnHostThread();
        Sent s{touid, packet.GetVud(), packet.GetAttrib("p2ptype"), {}};
        for (const char* key : {"localip", "natip", "localudpport", "natudpport", "nattype", "upnp"})
            if (!packet.GetAttrib(key).empty())
                s.attributes[key] = packet.GetAttrib(key);
        sent.push_back(s);
    }
    void GetLocalNetInfo(P2P_NET_INFO& out) override
    {
        OnHostThread();
        out = info;
    }
    std::uint32_t GetLocalUserID() override
    {
        OnHostThread();
        return kOwnId;
    }
    void OnNATAddress(std::uint32_t ip, std::uint16_t port) override
    {
        OnHostThread();
        natAddresses.emplace_back(ip, port);
    }

private:
    void OnHostThread()
    {
        EXPECT_EQ(std::this_thread::get_id(), m_thread) << "an IP2PNotify call off the host's thread";
    }
    const std::thread::id m_thread = std::this_thread::get_id();
};

inline CCmdPacket Command(const std::string& type, std::uint32_t from, const std::string& vud = "VUD_IM")
{
    CCmdPacket p;
    p.SetVud(vud);
    p.SetFromUID(from);
    p.PutAttrib("p2ptype", type);
    return p;
}

inline CCmdPacket WithAddresses(CCmdPacket p, std::uint32_t natIp, std::uint16_t natPort, std::uint32_t localIp,
                                std::uint16_t localPort)
{
    p.PutAttribUL("natip", natIp);
    p.PutAttribUS("natudpport", natPort);
    p.PutAttribUL("localip", localIp);
    p.PutAttribUS("localudpport", localPort);
    p.PutAttribBL("upnp", true);
    return p;
}

}  // namespace p2ptest
