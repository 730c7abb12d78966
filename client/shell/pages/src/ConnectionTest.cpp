/*
 * Tries one connection with the given network settings and reports success or failure. Start
 * creates a client and a timer; success arrives from the client thread as a post to the loop,
 * failure is noticed by the timer when it finds the client closed. Both paths end in Finish, which
 * tears the run down before it calls the result handler. Runs are numbered, so a notice left over
 * from an earlier run is ignored.
 */
#include "shell/ConnectionTest.h"

#include "base/TextConv.h"

// Lives as long as the client: KVNet's Release joins the client thread, so
// no notice is in progress once it returns.
class CConnectionTest::Notify : public ITcpClientNotify {
public:
    Notify(CLoopToken& posts, CConnectionTest& owner, unsigned run) : m_posts(posts), m_owner(owner), m_run(run) {}
    virtual ~Notify() = default;

    // Client thread: only a post to the loop.
    void OnTcpClientNotifyConnected() override
    {
        // The owner and run are copied out first: the posted closure may run after this Notify has
        // been destroyed, so it must not use its members.
        CConnectionTest* owner = &m_owner;
        const unsigned run = m_run;
        m_posts.Post([owner, run] { owner->OnConnectedPosted(run); });
    }
    // No validation record is sent and no frame is expected.
    bool OnTcpClientNotifyValidate(std::uint32_t, const void*, int) override { return false; }
    bool OnTcpClientNotifyReceivedFrame(const char*, int) override { return false; }

private:
    CLoopToken& m_posts;
    CConnectionTest& m_owner;
    unsigned m_run;
};

CConnectionTest::CConnectionTest(IThreadLoop& loop, ResultHandler onResult, ClientFactory factory)
    : m_onResult(std::move(onResult)), m_factory(std::move(factory)), m_posts(loop)
{
    if (!m_factory)
        m_factory = [](ITcpClientNotify& n, const std::string& host, std::uint16_t port, int type,
                       const std::string& ph, std::uint16_t pp, const std::string& u, const std::string& p) {
            return CreateTcpClient(n, host, port, type, ph, pp, u, p);
        };
}

CConnectionTest::~CConnectionTest()
{
    m_posts.Cancel();
    Cancel();
}

CConnectionTest::START CConnectionTest::Start(const tagNetworkFields& f)
{
    if (f.proxyType == PROXY_HTTP_TUNNEL)
        return START::TUNNEL_UNSUPPORTED;
    if (m_client)
        return START::ALREADY_RUNNING;
    // If run 1 posts its notice, is cancelled and run 2 starts, the late post still carries 1,
    // differs from m_run and is dropped.
    ++m_run;
    auto notify = std::make_unique<Notify>(m_posts, *this, m_run);
    const bool viaProxy = ProxyEditsEnabled(f.proxyType);
    ITcpClient* client =
        m_factory(*notify, PW2A(f.serverIP), static_cast<std::uint16_t>(f.serverPort), f.proxyType,
                  PW2A(f.proxyServerIP), static_cast<std::uint16_t>(viaProxy ? f.proxyPort : 0),
                  PW2A(f.proxyAccount), PW2A(f.proxyPassword));
    if (!client)
        return START::NOT_CREATED;
    m_notify = std::move(notify);
    m_client = client;
    m_timer = m_posts.SetTimer(1000, [this] { OnTick(); });
    return START::STARTED;
}

void CConnectionTest::Cancel()
{
    if (m_timer) {
        m_posts.KillTimer(m_timer);
        m_timer = 0;
    }
    // The client goes before m_notify, because its thread may call the notify object until Release
    // returns.
    if (m_client) {
        m_client->Release();
        m_client = nullptr;
    }
    m_notify.reset();
}

void CConnectionTest::OnTick()
{
    if (m_client && m_client->IsClosed())
        Finish(false);
}

void CConnectionTest::OnConnectedPosted(unsigned run)
{
    if (run == m_run && m_client)
        Finish(true);
}

void CConnectionTest::Finish(bool connected)
{
    // Cancel comes first so that m_client is already null and the handler may call Start again.
    Cancel();
    if (m_onResult)
        m_onResult(connected);
}

std::wstring CConnectionTest::ResultText(bool connected)
{
    return connected ? L"连接成功" : L"连接失败";
}

std::wstring CConnectionTest::TunnelText()
{
    return L"HTTP Tunnel 代理方式无法连接";
}
