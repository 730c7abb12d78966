// The TCP client through proxies: the Debian tinyproxy and microsocks started
// by the test, and a scripted proxy for split and malformed replies. Every
// destination is a KVNet server on loopback.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/testing/WaitUntil.h"
#include "kvnet/KVNet.h"
#include "nettest/LoopbackPort.h"
#include "nettest/Microsocks.h"
#include "nettest/ScriptedPeer.h"
#include "nettest/Tinyproxy.h"
#include "nettest/WireRecords.h"
#include "support/Recorders.h"

using namespace kvnet_test;
using namespace nettest;

namespace {

// The types differ by direction: EchoServer refuses any record that is not type 7, and RunClient
// expects the answer as "8:server-8". A record that came back unchanged would therefore not pass
// for an answer.
const std::string kHello = HandshakeRecord(7, "client-7");
const std::string kAnswer = HandshakeRecord(8, "server-8");

// Deleter for unique_ptr, as these interfaces are given back through Release and not through
// delete.
struct Released {
    void operator()(ITcpServer* s) const { s->Release(); }
    void operator()(ITcpClient* c) const { c->Release(); }
    void operator()(ITcpSession* s) const { s->Release(); }
};

// A KVNet server that answers the validation record and echoes every frame
// on the session it came from.
class EchoServer : public ITcpServerNotify {
public:
    // Port 0 lets the system choose a free port, which Port() then reads back from the server.
    EchoServer() { server.store(CreateTcpServer(*this, 0)); }
    ~EchoServer()
    {
        // The server is released first, then the sessions taken from it. The Echo objects are
        // members and outlive this body, so each session still has its notify object when it is
        // released.
        server.load()->Release();
        for (auto& echo : echoes)
            echo->session->Release();
    }
    std::uint16_t Port() const { return server.load()->GetPort(); }

    bool OnTcpSessionNotifyValidate(ITcpSession* session, std::uint32_t type, const void*, int) override
    {
        if (type != 7)
            return false;
        // A client can get here before the constructor has stored the pointer that CreateTcpServer
        // returned, so the call waits for it.
        WaitUntil([this] { return server.load() != nullptr; }, 2000);
        // From here on the session belongs to this object, whose destructor releases it.
        server.load()->RemoveSession(session);
        auto echo = std::make_unique<Echo>();
        echo->session = session;
        // Set before the answer goes out, because the client sends its frame as soon as it has the
        // answer and that frame needs a receiver.
        session->SetNotify(echo.get());
        // Passed with true because kAnswer is already a complete record. The echo below passes
        // false to have its data sent as a frame.
        session->SendData(kAnswer.data(), static_cast<int>(kAnswer.size()), true);
        std::lock_guard<std::mutex> lock(mutex);
        echoes.push_back(std::move(echo));
        return true;
    }

private:
    struct Echo : ITcpSessionNotify {
        ITcpSession* session = nullptr;
        bool OnTcpSessionNotifyReceivedFrame(const char* data, int len) override
        {
            session->SendData(data, len, false);
            return true;
        }
    };
    std::mutex mutex;
    std::vector<std::unique_ptr<Echo>> echoes;
    std::atomic<ITcpServer*> server{nullptr};
};

struct Outcome {
    bool connected;
    bool validated;
    bool echoed;
};

// Runs one client through a proxy up to an echoed "ping" and reports how far it got. A refusal at
// any stage shows as false fields in the outcome, so the same function serves the good and the bad
// cases.
Outcome RunClient(int proxyType, std::uint16_t proxyPort, std::uint16_t destPort, const std::string& user,
                  const std::string& password)
{
    // Declared before the client so that it is destroyed after it: the client is released while
    // its notify object still exists.
    CClientRecorder notify;
    notify.validationToSend = kHello;
    std::unique_ptr<ITcpClient, Released> client(
        CreateTcpClient(notify, "127.0.0.1", destPort, proxyType, "127.0.0.1", proxyPort, user, password));
    notify.client.store(client.get());
    // Waiting for a close as well lets the refused cases end at once instead of running into the
    // timeout.
    WaitUntil([&] { return client->IsClosed() || !notify.Validations().empty(); });
    if (!notify.Validations().empty()) {
        client->SendData("ping", 4, false);
        WaitUntil([&] { return client->IsClosed() || notify.FrameCount() == 1; });
    }
    // The comparisons are exact: one connect call, one validation record and one frame. A
    // duplicate counts as a failure too.
    return {notify.connected.load() == 1, notify.Validations() == std::vector<std::string>{"8:server-8"},
            notify.Frames() == std::vector<std::string>{"ping"}};
}

struct ProxyCase {
    const char* name;
    std::string user, password;
    bool ok;
};

TEST(TcpProxyTest, TinyproxyHttpConnect)
{
    EchoServer dest;
    CTinyproxy open;
    CTinyproxy guarded;
    // Both proxies are told the port of the destination, since tinyproxy refuses CONNECT to a port
    // that is not on its list.
    ASSERT_TRUE(open.Start({"", "", {dest.Port()}}) && guarded.Start({"alice", "s3cret", {dest.Port()}}))
        << "tinyproxy did not start: " << open.Log() << guarded.Log();
    {
        SCOPED_TRACE("no authorisation asked");
        const Outcome o = RunClient(KVNET_PROXY_HTTP, open.Port(), dest.Port(), "", "");
        EXPECT_TRUE(o.connected && o.validated && o.echoed);
    }
    const std::vector<ProxyCase> cases = {
        {"right credentials", "alice", "s3cret", true},
        {"no credentials: 407", "", "", false},
        {"wrong password", "alice", "wrong", false},
        {"wrong user", "bob", "s3cret", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = RunClient(KVNET_PROXY_HTTP, guarded.Port(), dest.Port(), c.user, c.password);
        // Refused credentials have to stop the client before it reports a connection, not merely
        // before the echo.
        EXPECT_EQ(o.connected, c.ok);
        EXPECT_EQ(o.validated && o.echoed, c.ok);
    }
}

TEST(TcpProxyTest, TinyproxyRefusesAPortItDoesNotAllow)
{
    EchoServer dest;
    CTinyproxy proxy;
    // Allows a port that is certain to differ from the destination: 1, or 2 should the server have
    // been given port 1.
    ASSERT_TRUE(proxy.Start({"", "", {static_cast<std::uint16_t>(dest.Port() == 1 ? 2 : 1)}}))
        << "tinyproxy did not start: " << proxy.Log();
    const Outcome o = RunClient(KVNET_PROXY_HTTP, proxy.Port(), dest.Port(), "", "");
    EXPECT_FALSE(o.connected);
}

TEST(TcpProxyTest, MicrosocksSocks5)
{
    EchoServer dest;
    CMicrosocks open;
    CMicrosocks guarded;
    ASSERT_TRUE(open.Start() && guarded.Start("alice", "s3cret")) << "microsocks did not start";
    {
        SCOPED_TRACE("no authentication");
        const Outcome o = RunClient(KVNET_PROXY_SOCKS5, open.Port(), dest.Port(), "", "");
        EXPECT_TRUE(o.connected && o.validated && o.echoed);
    }
    {
        SCOPED_TRACE("credentials offered, proxy needs none");
        // With a user set, the client offers both "none" and user/password. The open proxy picks
        // "none", so the made-up password does not matter.
        const Outcome o = RunClient(KVNET_PROXY_SOCKS5, open.Port(), dest.Port(), "alice", "x");
        EXPECT_TRUE(o.connected && o.validated && o.echoed);
    }
    const std::vector<ProxyCase> cases = {
        {"right credentials", "alice", "s3cret", true},
        {"wrong password", "alice", "wrong", false},
        {"no credentials offered", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = RunClient(KVNET_PROXY_SOCKS5, guarded.Port(), dest.Port(), c.user, c.password);
        EXPECT_EQ(o.connected, c.ok);
        EXPECT_EQ(o.validated && o.echoed, c.ok);
    }
}

TEST(TcpProxyTest, MicrosocksToAClosedPortCloses)
{
    CMicrosocks proxy;
    ASSERT_TRUE(proxy.Start());
    const Outcome o = RunClient(KVNET_PROXY_SOCKS5, proxy.Port(), FreeLoopbackPort(), "", "");
    EXPECT_FALSE(o.connected);
}

// After its reply the scripted proxy plays the server: it reads the client's
// validation record, answers it and echoes one frame.
void PlayServer(CFd& c)
{
    if (ReadExactly(c, kHello.size()) != kHello)
        return;
    WriteAll(c, kAnswer);
    // Eight bytes are the 4-byte length and "ping". They are sent back as read, so the client sees
    // the frame it sent.
    const std::string frame = ReadExactly(c, 8);
    WriteAll(c, frame);
    // Holding the connection until the client closes keeps an early close from cutting off the
    // echo.
    WaitForClose(c, 2000);
}

// The pause gives each byte a chance to arrive as a read of its own. Sent without it, the bytes
// could be joined and the split would not be tested.
void WriteByteByByte(CFd& c, const std::string& bytes)
{
    for (char b : bytes) {
        WriteAll(c, &b, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct ScriptCase {
    const char* name;
    std::function<void(CFd&)> script;
    bool ok;
};

TEST(TcpProxyTest, ScriptedHttpReplies)
{
    const std::vector<ScriptCase> cases = {
        {"HTTP/1.0 200 split byte by byte",
         [](CFd& c) {
             ReadUntil(c, "\r\n\r\n");
             WriteByteByByte(c, "HTTP/1.0 200 Connection established\r\nProxy-agent: x\r\n\r\n");
             PlayServer(c);
         },
         true},
        {"server bytes in the same segment as the head",
         [](CFd& c) {
             ReadUntil(c, "\r\n\r\n");
             // The first 5 of the 16 answer bytes come right behind the blank line. The client has
             // to pass them on to the record parser, since the rest, sent after its validation
             // record, makes no sense without them.
             WriteAll(c, "HTTP/1.1 200 OK\r\n\r\n" + kAnswer.substr(0, 5));
             if (ReadExactly(c, kHello.size()) != kHello)
                 return;
             WriteAll(c, kAnswer.substr(5));
             WriteAll(c, ReadExactly(c, 8));
             WaitForClose(c, 2000);
         },
         true},
        {"407",
         [](CFd& c) {
             ReadUntil(c, "\r\n\r\n");
             WriteAll(c, "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n");
             // Playing the server after a refusal makes a wrong acceptance visible: a client that
             // went on would get its answer and its echo.
             PlayServer(c);
         },
         false},
        {"not HTTP",
         [](CFd& c) {
             ReadUntil(c, "\r\n\r\n");
             // The status is 200 here, so it is the protocol name that has to cause the refusal.
             WriteAll(c, "SSH-2.0 200\r\n\r\n");
             PlayServer(c);
         },
         false},
        {"closed before the blank line",
         [](CFd& c) {
             ReadUntil(c, "\r\n\r\n");
             WriteAll(c, "HTTP/1.1 200 OK\r\n");
         },
         false},
        {"head that never ends",
         [](CFd& c) {
             ReadUntil(c, "\r\n\r\n");
             WriteAll(c, "HTTP/1.1 200 OK\r\n");
             const std::string line = "X-Filler: " + std::string(1000, 'f') + "\r\n";
             // Each line is 1012 bytes, so up to 40480 bytes of header follow without a blank
             // line. The loop stops early when a write fails.
             for (int i = 0; i < 40 && WriteAll(c, line); ++i) {
             }
             WaitForClose(c, 2000);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedPeer proxy(c.script);
        // Nothing needs to listen on port 4000. The client just names it in its request, and the
        // script plays the server itself.
        const Outcome o = RunClient(KVNET_PROXY_HTTP, proxy.Port(), 4000, "", "");
        EXPECT_EQ(o.connected, c.ok);
        EXPECT_EQ(o.validated && o.echoed, c.ok);
    }
}

TEST(TcpProxyTest, HttpRequestAsTheProxyReadsIt)
{
    std::mutex mutex;
    std::vector<std::string> requests;
    CScriptedPeer proxy([&](CFd& c) {
        std::string request = ReadUntil(c, "\r\n\r\n");
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(request);
    });
    auto count = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return requests.size();
    };
    RunClient(KVNET_PROXY_HTTP, proxy.Port(), 4000, "user", "pass");
    // Waiting for the stored request before starting the next client keeps requests in the order
    // of the two runs.
    ASSERT_TRUE(WaitUntil([&] { return count() == 1; }));
    // A password with an empty user must not produce an authorisation line.
    RunClient(KVNET_PROXY_HTTP, proxy.Port(), 4001, "", "pass");
    ASSERT_TRUE(WaitUntil([&] { return count() == 2; }));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(requests[0], "CONNECT 127.0.0.1:4000 HTTP/1.1\r\nProxy-authorization: Basic dXNlcjpwYXNz\r\n\r\n");
    EXPECT_EQ(requests[1], "CONNECT 127.0.0.1:4001 HTTP/1.1\r\n\r\n");
}

const std::string kSocksConnect = std::string("\x05\x01\x00\x01\x7F\x00\x00\x01\x0F\xA0", 10);

TEST(TcpProxyTest, ScriptedSocks5Replies)
{
    // Success with an IPv4 bound address: 4 fixed bytes, 4 address bytes and 2 port bytes.
    const std::string ok4 = std::string("\x05\x00\x00\x01\x7F\x00\x00\x01\x12\x34", 10);
    const std::vector<ScriptCase> cases = {
        {"every reply split byte by byte",
         [&](CFd& c) {
             // The test passes a user, so the greeting is 4 bytes long: version 5, two methods,
             // then 0 and 2.
             if (ReadExactly(c, 4) != std::string("\x05\x02\x00\x02", 4))
                 return;
             WriteByteByByte(c, std::string("\x05\x02", 2));
             // Version, length and "user", length and "pass" make 11 bytes. The script gives up on
             // any difference, and the case then fails.
             if (ReadExactly(c, 1 + 1 + 4 + 1 + 4) != std::string("\x01\x04user\x04pass", 11))
                 return;
             WriteByteByByte(c, std::string("\x01\x00", 2));
             if (ReadExactly(c, 10) != kSocksConnect)
                 return;
             WriteByteByByte(c, ok4);
             PlayServer(c);
         },
         true},
        {"IPv6 bound address in the reply",
         [&](CFd& c) {
             ReadExactly(c, 4);
             WriteAll(c, std::string("\x05\x00", 2));
             ReadExactly(c, 10);
             // This reply is 4 + 16 + 2 = 22 bytes. If the client read the 10 bytes of an IPv4
             // reply, the other 12 would be taken for the start of the server's validation record.
             WriteAll(c, std::string("\x05\x00\x00\x04", 4) + std::string(16, '\x01') + "\x12\x34");
             PlayServer(c);
         },
         true},
        {"domain-name bound address in the reply",
         [&](CFd& c) {
             ReadExactly(c, 4);
             WriteAll(c, std::string("\x05\x00", 2));
             ReadExactly(c, 10);
             // Here the address is a length byte of 9 and the name, so the reply is 4 + 1 + 9 + 2
             // = 16 bytes.
             WriteAll(c, std::string("\x05\x00\x00\x03\x09proxy.lan\x12\x34", 16));
             PlayServer(c);
         },
         true},
        {"no acceptable method",
         [&](CFd& c) {
             ReadExactly(c, 4);
             WriteAll(c, std::string("\x05\xFF", 2));
             // No credentials may follow.
             char b;
             if (ReadExactly(c, &b, 1, 500))
                 WriteAll(c, "credentials sent");
         },
         false},
        {"authentication refused",
         [&](CFd& c) {
             ReadExactly(c, 4);
             WriteAll(c, std::string("\x05\x02", 2));
             ReadExactly(c, 11);
             // In the authentication reply any second byte other than 0 means refusal.
             WriteAll(c, std::string("\x01\x01", 2));
             PlayServer(c);
         },
         false},
        {"connect refused by the proxy",
         [&](CFd& c) {
             ReadExactly(c, 4);
             WriteAll(c, std::string("\x05\x00", 2));
             ReadExactly(c, 10);
             // The reply is well formed and complete, so the client has to refuse it for its code
             // 5 and not for its length.
             WriteAll(c, std::string("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10));
             PlayServer(c);
         },
         false},
        {"unknown address type",
         [&](CFd& c) {
             ReadExactly(c, 4);
             WriteAll(c, std::string("\x05\x00", 2));
             ReadExactly(c, 10);
             // The code says success, but with type 7 the length of the address is unknown, so the
             // end of the reply cannot be found.
             WriteAll(c, std::string("\x05\x00\x00\x07\x00\x00\x00\x00\x00\x00", 10));
             PlayServer(c);
         },
         false},
        {"closed mid reply",
         [&](CFd& c) {
             ReadExactly(c, 4);
             WriteAll(c, std::string("\x05\x00", 2));
             ReadExactly(c, 10);
             // Five of the ten bytes arrive, so the code already reads as success while the
             // address is incomplete.
             WriteAll(c, std::string("\x05\x00\x00\x01\x7F", 5));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedPeer proxy(c.script);
        const Outcome o = RunClient(KVNET_PROXY_SOCKS5, proxy.Port(), 4000, "user", "pass");
        EXPECT_EQ(o.connected, c.ok);
        EXPECT_EQ(o.validated && o.echoed, c.ok);
    }
}

TEST(TcpProxyTest, Socks5WithoutUserOffersOnlyNoAuthentication)
{
    std::string greeting;
    std::mutex mutex;
    CScriptedPeer proxy([&](CFd& c) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Three bytes are the whole greeting when one method is offered. With a user it would
            // have four.
            greeting = ReadExactly(c, 3);
        }
        WriteAll(c, std::string("\x05\x00", 2));
        if (ReadExactly(c, 10) != kSocksConnect)
            return;
        // An all-zero bound address and port is still a success, as the code byte decides.
        WriteAll(c, std::string("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
        PlayServer(c);
    });
    const Outcome o = RunClient(KVNET_PROXY_SOCKS5, proxy.Port(), 4000, "", "");
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(greeting, std::string("\x05\x01\x00", 3));
    EXPECT_TRUE(o.connected && o.validated && o.echoed);
}

}  // namespace
