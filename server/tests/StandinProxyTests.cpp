// The server client through real proxies from Debian to the stand-in servers:
// both hops go through the same proxy, with its credentials.
#include <gtest/gtest.h>

#include <string>

#include "nettest/Microsocks.h"
#include "nettest/Tinyproxy.h"
#include "StandinFixture.h"

namespace {

// Connects a client through a running proxy once for each credential case and checks how far it
// gets. Each test starts its own proxy with one account, then passes Run the proxy type, 1 for
// HTTP and 2 for SOCKS5, and the port. Accepted credentials must lead to bob's login, a wrong
// password to a single OnDisconnected(0). A test is skipped when its proxy program is not
// installed.
struct ProxyCase {
    const char* name;
    std::string user;
    std::string password;
    bool signsIn;
};

const ProxyCase kProxyCases[] = {
    {"with the proxy's credentials", "proxyuser", "proxy-pass", true},
    {"with a wrong proxy password", "proxyuser", "wrong", false},
};

class StandinProxy : public StandinTest {
protected:
    void Run(int proxyType, std::uint16_t proxyPort, const ProxyCase& c)
    {
        SCOPED_TRACE(c.name);
        StandinSession& s = NewSession();
        ASSERT_TRUE(s.client->Connect("127.0.0.1", harness.NodePort(), proxyType, "127.0.0.1", proxyPort,
                                      c.user.c_str(), c.password.c_str()));
        if (!c.signsIn) {
            // Seventy ticks move the driven clock by up to 70 seconds, past the sixty a client
            // waits for a missing handshake answer.
            ASSERT_TRUE(AwaitTicking([&] { return s.notify.Count("OnDisconnected") == 1; }, 70));
            EXPECT_EQ(s.notify.Texts(), std::vector<std::string>{"OnDisconnected(0)"});
            return;
        }
        ASSERT_TRUE(Await([&] { return s.notify.Count("OnConnected") == 1; }));
        const CDemoAccount bob = CStandinHarness::Demo("bob");
        Login(s, bob.username, bob.password);
        ASSERT_TRUE(Await([&] { return s.notify.Count("OnLogin") == 1; }));
        EXPECT_NE(IndexOf(s.notify.Texts(), "OnLogin(0," + std::to_string(bob.uid) + ")"), -1);
        s.client->Release();
        // Cleared after the release so that TearDown does not release the client a second time.
        s.client = nullptr;
    }
};

TEST_F(StandinProxy, HttpConnectThroughTinyproxy)
{
    if (!nettest::CTinyproxy::Available())
        GTEST_SKIP() << "tinyproxy is not installed (scripts/install-deps.sh)";
    nettest::CTinyproxy proxy;
    ASSERT_TRUE(proxy.Start({"proxyuser", "proxy-pass", {harness.NodePort(), harness.CommandPort()}})) << proxy.Log();
    for (const ProxyCase& c : kProxyCases)
        Run(1, proxy.Port(), c);
}

TEST_F(StandinProxy, Socks5ThroughMicrosocks)
{
    if (!nettest::CMicrosocks::Available())
        GTEST_SKIP() << "microsocks is not installed (scripts/install-deps.sh)";
    nettest::CMicrosocks proxy;
    ASSERT_TRUE(proxy.Start("proxyuser", "proxy-pass"));
    for (const ProxyCase& c : kProxyCases)
        Run(2, proxy.Port(), c);
}

}  // namespace
