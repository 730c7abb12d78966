#pragma once
// One side of a session pair in one process: a host with a relay ring whose
// peer packets reach the peer side's Deliver through the loop of the test's
// thread, never inside the call that sent them. Side is the class deriving
// from it, so the peer is one of its own kind.
#include <cstdint>
#include <string>
#include <vector>

#include "RingDlgMsgNotify.h"
#include "base/CmdPacket.h"
#include "base/ThreadLoop.h"

template <class Side>
class PostingSide : public RingDlgMsgNotify {
public:
    explicit PostingSide(IThreadLoop& loop) : m_loop(loop) {}

    void SendPeerPacket(std::uint32_t, CCmdPacket& packet) override
    {
        sent.push_back(packet.GetAttrib("msgtype"));
        m_loop.Post([this, packet] {
            if (peer)
                peer->Deliver(packet);
        });
    }
    int GetDataTransMode() override { return mode; }

    Side* peer = nullptr;
    int mode = 2;
    std::vector<std::string> sent;  // msgtype of each peer packet

private:
    IThreadLoop& m_loop;
};
