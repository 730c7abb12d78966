#pragma once
#include <condition_variable>
#include <list>
#include <mutex>

#include "base/CritSec.h"
#include "base/Thread.h"
#include "snet/ConnectTCPGroup.h"

class CConnectThread;

// The connector behind IConnectTCPGroup; its own thread is the supervisor
// that enforces the time limit and reports failure.
class CConnectTCPGroup : public CThread, public IConnectTCPGroup {
public:
    // How long the attempts together may take, on the suite's clock.
    static constexpr std::uint32_t kLimitMs = 60000;

    explicit CConnectTCPGroup(IConnectTCPGroupNotify& notify);

    void Release() override;
    void Connect(std::uint32_t ip, std::uint16_t port, std::uint32_t localIp) override;
    void ConnectHttpProxy(std::uint32_t ip, std::uint16_t port, const char* proxyHost, std::uint16_t proxyPort,
                          const char* user, const char* password) override;
    void ConnectSocks5(std::uint32_t ip, std::uint16_t port, const char* proxyHost, std::uint16_t proxyPort,
                       const char* user, const char* password) override;

    // Attempt threads.
    void OnAttemptConnected(CConnectThread* attempt, SOCKET s);
    void OnAttemptFailed(CConnectThread* attempt);

protected:
    ~CConnectTCPGroup() override;
    void ThreadProcMain() override;

private:
    void Start(CConnectThread* attempt);
    void MoveToFinished(CConnectThread* attempt);
    // Pause of the supervisor on the suite's clock, so that it looks at the
    // limit whenever a test clock moves; an attempt that ends and Release cut
    // it short. False when the connector is being released.
    bool Pause();
    // Decides the single outcome; true when this call won it.
    bool ClaimOutcome();
    void ReportFailed();

    IConnectTCPGroupNotify& m_rNotify;
    CCritSec m_cs;
    // The 60 s limit counts from creation, not from when the thread first
    // runs: a busy machine may start the thread late.
    std::uint32_t m_uStart;
    bool m_bStop = false;                       // under m_cs
    bool m_bStarted = false;                    // under m_cs
    bool m_bSucceeded = false;                  // under m_cs
    bool m_bReported = false;                   // under m_cs
    std::list<CConnectThread*> m_listRunning;   // under m_cs
    std::list<CConnectThread*> m_listFinished;  // under m_cs

    std::mutex m_pauseMutex;
    std::condition_variable_any m_pauseCv;
    bool m_bWake = false;  // under m_pauseMutex
};
