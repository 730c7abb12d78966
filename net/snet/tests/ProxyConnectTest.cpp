/*
 * Connects to a target through HTTP and SOCKS5 proxies and checks both the reported outcome and
 * the tunnel that results. Real tinyproxy and microsocks processes cover authentication against an
 * echo server, and those tests are skipped where the programs are not installed. A scripted peer
 * covers what real proxies do not readily show: exact request bytes, replies in fragments and
 * malformed replies. Each attempt creates a group, waits for a single report on the notify and
 * leaves the group for the test to release.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConnectorTestUtil.h"
#include "base/testing/WaitUntil.h"
#include "nettest/EchoServer.h"
#include "nettest/LoopbackPort.h"
#include "nettest/Microsocks.h"
#include "nettest/ScriptedPeer.h"
#include "nettest/Tinyproxy.h"
#include "snet/ConnectTCPGroup.h"

namespace {

using nettest::CScriptedPeer;
using nettest::kLoopback;

enum class Via { Http, Socks5 };

// Runs one attempt through the proxy at proxyPort and waits for its report.
void Attempt(CGroupNotify& notify, IConnectTCPGroup*& group, Via via, std::uint32_t ip, std::uint16_t port,
             std::uint16_t proxyPort, const char* user, const char* password)
{
    // The group is returned through a reference because fatal assertions need a function that
    // returns void. The caller releases it.
    group = CreateConnectTCPGroup(notify);
    ASSERT_NE(group, nullptr);
    // The HTTP proxy is named by address and the SOCKS5 proxy by host name, so both ways of giving
    // a proxy are used.
    if (via == Via::Http)
        group->ConnectHttpProxy(ip, port, "127.0.0.1", proxyPort, user, password);
    else
        group->ConnectSocks5(ip, port, "localhost", proxyPort, user, password);
    ASSERT_TRUE(WaitUntil([&] { return notify.Done(); }, 10000));
}

// Through the tunnel to the echo server and back.
void ExpectTunnel(CGroupNotify& notify)
{
    SOCKET s = notify.Socket();
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_TRUE(nettest::WriteAll(s, "through the proxy"));
    EXPECT_EQ(nettest::ReadExactly(s, 17), "through the proxy");
}

TEST(HttpProxy, TinyproxyWithAndWithoutBasicAuth)
{
    if (!nettest::CTinyproxy::Available())
        GTEST_SKIP() << "tinyproxy is not installed (scripts/install-deps.sh)";
    nettest::CEchoServer echo;
    nettest::CTinyproxy open, guarded;
    // The echo server must be running first, since its port goes into the proxy's settings.
    ASSERT_TRUE(open.Start({"", "", {echo.Port()}})) << open.Log();
    ASSERT_TRUE(guarded.Start({"alice", "s3cret", {echo.Port()}})) << guarded.Log();

    struct Row {
        const char* note;
        nettest::CTinyproxy* proxy;
        const char* user;
        const char* password;
        bool connects;
    };
    // The status codes in the notes are descriptive: the loop checks just whether the attempt
    // connected or failed.
    const Row rows[] = {
        {"no auth needed", &open, "", "", true},
        {"407 without credentials", &guarded, "", "", false},
        {"200 with credentials", &guarded, "alice", "s3cret", true},
        {"401 to a wrong password", &guarded, "alice", "wrong", false},
        {"unknown user", &guarded, "mallory", "s3cret", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        CGroupNotify notify;
        IConnectTCPGroup* group = nullptr;
        Attempt(notify, group, Via::Http, kLoopback, echo.Port(), r.proxy->Port(), r.user, r.password);
        // The two counts together demand exactly one report per attempt, not merely the right
        // kind.
        EXPECT_EQ(notify.connected.load(), r.connects ? 1 : 0);
        EXPECT_EQ(notify.failed.load(), r.connects ? 0 : 1);
        if (r.connects)
            ExpectTunnel(notify);
        group->Release();
    }
}

TEST(Socks5Proxy, MicrosocksWithAndWithoutUserPassword)
{
    if (!nettest::CMicrosocks::Available())
        GTEST_SKIP() << "microsocks is not installed (scripts/install-deps.sh)";
    nettest::CEchoServer echo;
    nettest::CMicrosocks open, guarded;
    ASSERT_TRUE(open.Start());
    ASSERT_TRUE(guarded.Start("bob", "pa55"));

    struct Row {
        const char* note;
        nettest::CMicrosocks* proxy;
        const char* user;
        const char* password;
        bool connects;
    };
    // In the second row the client offers a user, yet the proxy may still choose no
    // authentication, because the greeting lists both methods. The last row offers no user at all,
    // so the guarded proxy finds no method it accepts.
    const Row rows[] = {
        {"no authentication", &open, "", "", true},
        {"offered user, proxy picks none", &open, "bob", "pa55", true},
        {"user and password", &guarded, "bob", "pa55", true},
        {"refused password", &guarded, "bob", "bad", false},
        {"proxy needs a user we do not have", &guarded, "", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        CGroupNotify notify;
        IConnectTCPGroup* group = nullptr;
        Attempt(notify, group, Via::Socks5, kLoopback, echo.Port(), r.proxy->Port(), r.user, r.password);
        EXPECT_EQ(notify.connected.load(), r.connects ? 1 : 0);
        EXPECT_EQ(notify.failed.load(), r.connects ? 0 : 1);
        if (r.connects)
            ExpectTunnel(notify);
        group->Release();
    }
}

TEST(Socks5Proxy, TargetWithoutListenerFails)
{
    if (!nettest::CMicrosocks::Available())
        GTEST_SKIP() << "microsocks is not installed (scripts/install-deps.sh)";
    nettest::CMicrosocks proxy;
    ASSERT_TRUE(proxy.Start());
    CGroupNotify notify;
    IConnectTCPGroup* group = nullptr;
    // Nothing listens on the target port. The proxy itself is reached, so the failure must come
    // from its reply.
    Attempt(notify, group, Via::Socks5, kLoopback, nettest::FreeLoopbackPort(), proxy.Port(), "", "");
    EXPECT_EQ(notify.failed.load(), 1);
    group->Release();
}

// The scripted proxy: exact request bytes, replies split byte by byte,
// malformed replies. Example addresses are used only here, never dialled.
struct ScriptRow {
    const char* note;
    Via via;
    std::uint32_t ip;
    std::uint16_t port;
    std::string user;
    std::string password;
    // What the peer does in order: wait for a number of bytes or a terminator, send, hold the
    // connection open, or close it.
    std::vector<CScriptedPeer::Step> script;
    bool connects;
    std::string expectedRequest;  // what the proxy read
    std::string tail;             // bytes behind the reply, for the new owner
};

// Builds binary strings from numbers. Zero bytes are kept, which a plain C string would end at:
// {5, 1, 0} gives three bytes.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s += static_cast<char>(v);
    return s;
}

// Shared by the HTTP rows without a user, where no authorisation header may appear.
const std::string kHttpPlain = "CONNECT 192.0.2.5:8000 HTTP/1.1\r\n\r\n";

// Each row pairs a script with the outcome and the full request expected. A send with 1 as its
// last argument delivers the reply one byte at a time, so the reader must cope with any split.
// Rows with a tail put bytes directly behind the reply, and the reader must leave those in the
// socket. Rows that end in a hold keep the connection open, so the failure has to come from the
// reader and not from a close.
std::vector<ScriptRow> ScriptRows()
{
    using P = CScriptedPeer;
    const std::string socksRequest = Bytes({5, 1, 0, 1, 0xC0, 0xA8, 1, 2, 0, 0x50});
    const std::string ipv4Reply = Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0x1F, 0x90});
    // The SOCKS5 greeting is three bytes without a user (5, 1, 0) and four with one (5, 2, 0, 2),
    // which lists no authentication and user with password. The login for usr and pw is 1 + 1 + 3
    // + 1 + 2 = 8 bytes. A bound name carries its own length, here 9, followed by two port bytes,
    // so the tail begins after those. The login's length field is one byte, so a name of 256
    // cannot be expressed and the request must stop after the greeting.
    return {
        {"HTTP request without a user", Via::Http, 0xC0000205, 8000, "", "",
         {P::ExpectUntil("\r\n\r\n"), P::Send("HTTP/1.0 200 Connection established\r\n\r\n")}, true, kHttpPlain, ""},
        {"HTTP request with Basic authorisation", Via::Http, 0xC0000205, 8000, "user", "pass",
         {P::ExpectUntil("\r\n\r\n"), P::Send("HTTP/1.1 200 OK\r\n\r\n")}, true,
         "CONNECT 192.0.2.5:8000 HTTP/1.1\r\nProxy-authorization: Basic dXNlcjpwYXNz\r\n\r\n", ""},
        {"HTTP reply split byte by byte, tunnel bytes behind it", Via::Http, 0xC0000205, 8000, "", "",
         {P::ExpectUntil("\r\n\r\n"), P::Send("HTTP/1.0 200 Connection established\r\nVia: x\r\n\r\nTAIL", 1)},
         true, kHttpPlain, "TAIL"},
        {"HTTP 204 is a 2xx", Via::Http, 0xC0000205, 8000, "", "",
         {P::ExpectUntil("\r\n\r\n"), P::Send("HTTP/1.1 204 No Content\r\n\r\n")}, true, kHttpPlain, ""},
        {"HTTP 407", Via::Http, 0xC0000205, 8000, "", "",
         {P::ExpectUntil("\r\n\r\n"), P::Send("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n")}, false,
         kHttpPlain, ""},
        {"HTTP headers without a blank line", Via::Http, 0xC0000205, 8000, "", "",
         {P::ExpectUntil("\r\n\r\n"), P::Send("HTTP/1.0 200 OK\r\n" + std::string(5000, 'h')), P::Hold()}, false,
         kHttpPlain, ""},
        {"HTTP status line without a code", Via::Http, 0xC0000205, 8000, "", "",
         {P::ExpectUntil("\r\n\r\n"), P::Send("HTTP/1.0\r\n\r\n")}, false, kHttpPlain, ""},
        {"HTTP proxy closing before the blank line", Via::Http, 0xC0000205, 8000, "", "",
         {P::ExpectUntil("\r\n\r\n"), P::Send("HTTP/1.0 200 OK\r\n"), P::Close()}, false, kHttpPlain, ""},
        {"SOCKS5 without a user, proxy wants a password", Via::Socks5, 0xC0A80102, 80, "", "",
         {P::Expect(3), P::Send(Bytes({5, 2}))}, false, Bytes({5, 1, 0}), ""},
        {"SOCKS5 CONNECT bytes, replies split byte by byte", Via::Socks5, 0xC0A80102, 80, "", "",
         {P::Expect(3), P::Send(Bytes({5, 0}), 1), P::Expect(10), P::Send(ipv4Reply + "TAIL", 1)}, true,
         Bytes({5, 1, 0}) + socksRequest, "TAIL"},
        {"SOCKS5 user and password, split replies", Via::Socks5, 0xC0A80102, 80, "usr", "pw",
         {P::Expect(4), P::Send(Bytes({5, 2}), 1), P::Expect(8), P::Send(Bytes({1, 0}), 1), P::Expect(10),
          P::Send(ipv4Reply, 1)},
         true, Bytes({5, 2, 0, 2}) + Bytes({1, 3}) + "usr" + Bytes({2}) + "pw" + socksRequest, ""},
        {"SOCKS5 password refused", Via::Socks5, 0xC0A80102, 80, "usr", "pw",
         {P::Expect(4), P::Send(Bytes({5, 2})), P::Expect(8), P::Send(Bytes({1, 1}))}, false,
         Bytes({5, 2, 0, 2}) + Bytes({1, 3}) + "usr" + Bytes({2}) + "pw", ""},
        {"SOCKS5 reply code 05 (refused)", Via::Socks5, 0xC0A80102, 80, "", "",
         {P::Expect(3), P::Send(Bytes({5, 0})), P::Expect(10), P::Send(Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0}))},
         false, Bytes({5, 1, 0}) + socksRequest, ""},
        {"SOCKS5 bound address as a name", Via::Socks5, 0xC0A80102, 80, "", "",
         {P::Expect(3), P::Send(Bytes({5, 0})), P::Expect(10),
          P::Send(Bytes({5, 0, 0, 3, 9}) + "localhost" + Bytes({0, 80}) + "TAIL", 1)},
         true, Bytes({5, 1, 0}) + socksRequest, "TAIL"},
        {"SOCKS5 unknown address type", Via::Socks5, 0xC0A80102, 80, "", "",
         {P::Expect(3), P::Send(Bytes({5, 0})), P::Expect(10), P::Send(Bytes({5, 0, 0, 7, 0, 0, 0, 0, 0, 0}))},
         false, Bytes({5, 1, 0}) + socksRequest, ""},
        {"SOCKS5 short reply, then close", Via::Socks5, 0xC0A80102, 80, "", "",
         {P::Expect(3), P::Send(Bytes({5, 0})), P::Expect(10), P::Send(Bytes({5, 0, 0})), P::Close()}, false,
         Bytes({5, 1, 0}) + socksRequest, ""},
        {"SOCKS5 user name over 255 bytes is never sent", Via::Socks5, 0xC0A80102, 80, std::string(256, 'u'), "pw",
         {P::Expect(4), P::Send(Bytes({5, 2})), P::Hold()}, false, Bytes({5, 2, 0, 2}), ""},
    };
}

TEST(ScriptedProxy, RequestsAndRepliesTable)
{
    // The table lives until the loop ends, so the c_str() pointers passed below stay valid during
    // each attempt.
    for (const ScriptRow& r : ScriptRows()) {
        SCOPED_TRACE(r.note);
        CScriptedPeer proxy(r.script);
        CGroupNotify notify;
        IConnectTCPGroup* group = nullptr;
        Attempt(notify, group, r.via, r.ip, r.port, proxy.Port(), r.user.c_str(), r.password.c_str());
        EXPECT_EQ(notify.connected.load(), r.connects ? 1 : 0);
        EXPECT_EQ(notify.failed.load(), r.connects ? 0 : 1);
        // The client can report before the peer has recorded its last bytes, hence the wait. The
        // comparison that follows also catches anything sent beyond the expected request.
        EXPECT_TRUE(WaitUntil([&] { return proxy.Received().size() >= r.expectedRequest.size(); }));
        EXPECT_EQ(proxy.Received(), r.expectedRequest);
        if (r.connects) {
            // The report names the target and not the proxy that was dialled.
            EXPECT_EQ(notify.lastIp, r.ip);
            EXPECT_EQ(notify.lastPort, r.port);
            if (!r.tail.empty()) {
                // If the reply reader had taken bytes past the end of the reply, they would be
                // missing here.
                EXPECT_EQ(nettest::ReadExactly(notify.Socket(), r.tail.size()), r.tail);
            }
        }
        group->Release();
    }
}

TEST(ScriptedProxy, ReleaseDuringTheProxyExchangeIsPrompt)
{
    for (Via via : {Via::Http, Via::Socks5}) {
        // This peer accepts and stays silent, so the attempt is stuck waiting for the proxy's
        // first reply.
        CScriptedPeer proxy({CScriptedPeer::Hold()});
        CGroupNotify notify;
        IConnectTCPGroup* group = CreateConnectTCPGroup(notify);
        if (via == Via::Http)
            group->ConnectHttpProxy(0xC0000205, 8000, "127.0.0.1", proxy.Port(), "u", "p");
        else
            group->ConnectSocks5(0xC0000205, 8000, "127.0.0.1", proxy.Port(), "u", "p");
        // Waiting for the connection makes sure that the release falls inside the exchange and not
        // before it.
        ASSERT_TRUE(WaitUntil([&] { return proxy.Connections() == 1; }));
        EXPECT_LT(ElapsedMs([&] { group->Release(); }), 500);
        // A released attempt reports neither success nor failure.
        EXPECT_FALSE(notify.Done());
    }
}

TEST(ScriptedProxy, UnresolvableProxyFails)
{
    CGroupNotify notify;
    IConnectTCPGroup* group = CreateConnectTCPGroup(notify);
    // The .invalid domain is reserved and does not resolve, so the attempt ends at the name lookup
    // and the port is not used. The long wait below leaves room for a slow resolver.
    group->ConnectHttpProxy(0xC0000205, 8000, "no-such-proxy.invalid", 3128, "", "");
    EXPECT_TRUE(WaitUntil([&] { return notify.failed.load() == 1; }, 10000));
    group->Release();
}

}  // namespace
