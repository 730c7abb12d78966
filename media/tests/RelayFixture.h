/*
 * Creates a relay manager before each test, keeps its UDP port for the test to send to, and
 * releases its connections afterwards. A test builds a datagram with Bytes, sends it from a UDP
 * peer, then collects the replies with ReadAll and counts them by command. Parsed datagrams hold
 * pointers into the received bytes, so the strings they were read from must outlive them.
 */
#pragma once
// A local relay manager on loopback for the endpoint tests, with helpers to
// write relay datagrams and to read what arrives at a test's UDP socket.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/ILocalMcuMgr.h"
#include "media/LocalMCUManager.h"
#include "media/McuDatagram.h"
#include "UdpPeer.h"

class RelayFixture : public ::testing::Test {
public:
    static std::string Bytes(std::uint8_t type, std::uint8_t command, std::uint32_t id1, std::uint32_t id2 = 0,
                             const std::string& payload = {})
    {
        McuDatagram d;
        d.type = type;
        d.command = command;
        d.id1 = id1;
        d.id2 = id2;
        d.payload = payload.data();
        d.payloadLen = static_cast<int>(payload.size());
        return McuDatagramBytes(d);
    }

protected:
    void SetUp() override
    {
        manager = CreateLocalMcuMgr(0);
        ASSERT_NE(manager, nullptr);
        port = manager->GetUDPPort();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no manager.
        if (manager)
            manager->ReleaseConnections();
    }

    // The datagrams that reach the peer within timeoutMs of each other.
    static std::vector<McuDatagram> ReadAll(CUdpPeer& peer, std::vector<std::string>& raw, int timeoutMs = 300)
    {
        std::vector<McuDatagram> out;
        std::string bytes;
        while (peer.Receive(bytes, timeoutMs)) {
            // Parsing uses the stored copy, since bytes is overwritten by the next receive. A
            // datagram that does not parse stays in raw but is left out of the result.
            raw.push_back(bytes);
            McuDatagram d;
            if (ReadMcuDatagram(raw.back().data(), static_cast<int>(raw.back().size()), d) == EMcuRead::Ok)
                out.push_back(d);
        }
        return out;
    }
    static std::vector<McuDatagram> ReadAll(CUdpPeer& peer, int timeoutMs = 300)
    {
        // The storage is shared by all calls on a thread, so a result's payloads are valid only
        // until the next call of this overload.
        static thread_local std::vector<std::string> raw;
        raw.clear();
        // Growing the vector could move short strings and leave earlier payload pointers dangling;
        // the reserved room prevents that for up to 1024 datagrams.
        raw.reserve(1024);
        return ReadAll(peer, raw, timeoutMs);
    }
    static int CountCommand(const std::vector<McuDatagram>& ds, std::uint8_t command)
    {
        int n = 0;
        for (const McuDatagram& d : ds)
            n += d.command == command;
        return n;
    }

    ILocalMcuMgr* manager = nullptr;
    std::uint16_t port = 0;
};
