#pragma once
// The network page's connection test: one throw-away TCP connection to the
// server through the chosen proxy. It ends when the client connects or
// reports closed; there is no time limit of its own.
//
// Threads: Start, Cancel and the destructor run on the loop's thread (the
// user-interface thread), and the result is reported there. The client's
// connected notice arrives on the client's own thread and only posts to the
// loop.
#include <functional>
#include <memory>
#include <string>

#include "base/ThreadLoop.h"
#include "kvnet/ITcpClient.h"
#include "shell/NetworkSettings.h"

class CConnectionTest {
public:
    using ClientFactory = std::function<ITcpClient*(ITcpClientNotify& notify, const std::string& host,
                                                    std::uint16_t port, int proxyType, const std::string& proxyHost,
                                                    std::uint16_t proxyPort, const std::string& user,
                                                    const std::string& password)>;
    // connected: true when the connection was made.
    using ResultHandler = std::function<void(bool connected)>;

    enum class START { STARTED, ALREADY_RUNNING, NOT_CREATED, TUNNEL_UNSUPPORTED };

    // The factory defaults to KVNet's CreateTcpClient.
    CConnectionTest(IThreadLoop& loop, ResultHandler onResult, ClientFactory factory = {});
    // Releases a running client; its result is not reported.
    ~CConnectionTest();
    CConnectionTest(const CConnectionTest&) = delete;
    CConnectionTest& operator=(const CConnectionTest&) = delete;

    // The fields have passed CNetworkSettings::CheckForTest. The HTTP tunnel
    // type cannot be tested: the client would connect directly and report a
    // success that says nothing about the tunnel.
    START Start(const tagNetworkFields& fields);
    bool IsRunning() const { return m_client != nullptr; }
    void Cancel();

    // The notice text of a finished test.
    static std::wstring ResultText(bool connected);
    static std::wstring TunnelText();

private:
    class Notify;

    void OnTick();
    void OnConnectedPosted(unsigned run);
    void Finish(bool connected);

    ResultHandler m_onResult;
    ClientFactory m_factory;
    std::unique_ptr<Notify> m_notify;
    ITcpClient* m_client = nullptr;
    IThreadLoop::TimerId m_timer = 0;
    // Counts the tests, so that a notice posted for an earlier one is dropped.
    unsigned m_run = 0;
    // The watchdog and the client's posted notice; dropped with the test.
    CLoopToken m_posts;
};
