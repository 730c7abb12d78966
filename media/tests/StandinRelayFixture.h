#pragma once
// The local relay manager with a stand-in platform relay beside it, one
// endpoint open, and the proxies a TCP road to that endpoint may go through.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "nettest/Microsocks.h"
#include "nettest/Tinyproxy.h"
#include "RelayFixture.h"
#include "standin/StandinRelay.h"

class StandinRelayFixture : public RelayFixture {
protected:
    explicit StandinRelayFixture(CRelaySettings settings = CRelaySettings()) : m_settings(std::move(settings)) {}

    void SetUp() override
    {
        RelayFixture::SetUp();
        std::string error;
        ASSERT_TRUE(relay.Start(m_settings, error)) << error;
        relayPort = relay.OpenEndpoint(1, 1001);
        ASSERT_NE(relayPort, 0);
    }
    void TearDown() override
    {
        relay.Stop();
        RelayFixture::TearDown();
    }

    CStandinRelay relay;
    std::uint16_t relayPort = 0;

private:
    CRelaySettings m_settings;
};

// The proxy of a TCP case in front of the relay endpoint: 0 none, 1 HTTP
// (only to that port), 2 SOCKS, both asking "kvuser" / "kvpass".
struct CProxyRoad {
    nettest::CTinyproxy tinyproxy;
    nettest::CMicrosocks microsocks;
    std::uint16_t port = 0;
};

// Skips the test when the proxy is not installed; callers return when
// IsSkipped() or HasFatalFailure().
inline void StartProxy(CProxyRoad& road, int kind, std::uint16_t relayPort)
{
    if (kind == 1) {
        if (!nettest::CTinyproxy::Available())
            GTEST_SKIP() << "tinyproxy is not installed";
        ASSERT_TRUE(road.tinyproxy.Start({"kvuser", "kvpass", {relayPort}})) << road.tinyproxy.Log();
        road.port = road.tinyproxy.Port();
    } else if (kind == 2) {
        if (!nettest::CMicrosocks::Available())
            GTEST_SKIP() << "microsocks is not installed";
        ASSERT_TRUE(road.microsocks.Start("kvuser", "kvpass"));
        road.port = road.microsocks.Port();
    }
}
