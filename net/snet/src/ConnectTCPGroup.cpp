/*
 * Races connection attempts, direct or through an HTTP or SOCKS5 proxy, each on its own thread,
 * and reports at most one outcome: the first connected socket or a failure. Started attempts wait
 * in the running list and move to the finished list when they report; Release frees both lists. A
 * supervisor thread reports the failure once no attempt is running or the time limit has passed.
 * m_cs guards the lists and outcome flags, m_pauseMutex only the wake flag, and no method holds
 * both at once.
 */
#include "ConnectTCPGroup.h"

#include <unistd.h>

#include <new>
#include <vector>

#include "ConnectThread.h"
#include "Elapsed.h"
#include "HttpConnectThread.h"
#include "Socks5ConnectThread.h"
#include "base/Clock.h"
#include "base/ClockWait.h"

namespace {
// Start does not wake the supervisor: an attempt started 30 ms into a pause is noticed up to 70 ms
// later, though its own thread is already connecting.
constexpr std::uint32_t kSupervisorPauseMs = 100;

// Lets callers pass null for the proxy host, user or password; building a std::string from null is
// undefined.
std::string Text(const char* s)
{
    return s != nullptr ? std::string(s) : std::string();
}
}  // namespace

// The limit counts from construction, not from the first attempt, so a group that is never given
// an attempt fails too.
CConnectTCPGroup::CConnectTCPGroup(IConnectTCPGroupNotify& notify) : m_rNotify(notify), m_uStart(GetTimestamp()) {}

CConnectTCPGroup::~CConnectTCPGroup() = default;

IConnectTCPGroup* CreateConnectTCPGroup(IConnectTCPGroupNotify& notify)
{
    auto* group = new (std::nothrow) CConnectTCPGroup(notify);
    if (group == nullptr)
        return nullptr;
    if (!group->StartThread()) {
        group->Release();
        return nullptr;
    }
    return group;
}

// Waits for the threads that deliver both notifications, so it must not be called from inside one.
// m_bStop is set under m_cs first: from then on Start refuses attempts and no outcome can be
// claimed.
void CConnectTCPGroup::Release()
{
    {
        CAutoLock lock(&m_cs);
        m_bStop = true;
    }
    {
        std::lock_guard<std::mutex> lock(m_pauseMutex);
        m_bWake = true;
    }
    m_pauseCv.notify_all();
    WaitForStop();

    std::vector<CConnectThread*> attempts;
    {
        CAutoLock lock(&m_cs);
        attempts.assign(m_listRunning.begin(), m_listRunning.end());
        attempts.insert(attempts.end(), m_listFinished.begin(), m_listFinished.end());
        m_listRunning.clear();
        m_listFinished.clear();
    }
    for (CConnectThread* a : attempts)
        a->Stop();
    for (CConnectThread* a : attempts)
        a->WaitForStop();
    // Deleting begins only after every thread has ended, because a winning attempt may still be
    // stopping and waiting for the others through its copied pointers.
    for (CConnectThread* a : attempts)
        delete a;
    delete this;
}

void CConnectTCPGroup::Start(CConnectThread* attempt)
{
    if (attempt == nullptr)
        return;
    {
        CAutoLock lock(&m_cs);
        if (m_bStop) {
            delete attempt;
            return;
        }
        m_listRunning.push_back(attempt);
        // Stays set even if the thread then fails to start, so the supervisor stops waiting for a
        // first attempt.
        m_bStarted = true;
    }
    if (!attempt->StartThread()) {
        // Dropped silently: the supervisor's limit reports the failure.
        CAutoLock lock(&m_cs);
        m_listRunning.remove(attempt);
        delete attempt;
    }
}

void CConnectTCPGroup::Connect(std::uint32_t ip, std::uint16_t port, std::uint32_t localIp)
{
    Start(new (std::nothrow) CConnectThread(*this, ip, port, localIp));
}

void CConnectTCPGroup::ConnectHttpProxy(std::uint32_t ip, std::uint16_t port, const char* proxyHost,
                                        std::uint16_t proxyPort, const char* user, const char* password)
{
    Start(new (std::nothrow)
              CHttpConnectThread(*this, ip, port, Text(proxyHost), proxyPort, Text(user), Text(password)));
}

void CConnectTCPGroup::ConnectSocks5(std::uint32_t ip, std::uint16_t port, const char* proxyHost,
                                     std::uint16_t proxyPort, const char* user, const char* password)
{
    Start(new (std::nothrow)
              CSocks5ConnectThread(*this, ip, port, Text(proxyHost), proxyPort, Text(user), Text(password)));
}

// The caller holds m_cs. An attempt that is no longer in the running list is left alone, so a
// loser the winner has already moved is not listed twice.
void CConnectTCPGroup::MoveToFinished(CConnectThread* attempt)
{
    for (auto it = m_listRunning.begin(); it != m_listRunning.end(); ++it) {
        if (*it == attempt) {
            m_listRunning.erase(it);
            m_listFinished.push_back(attempt);
            return;
        }
    }
}

// The caller holds m_cs, which makes test and set one step. If two attempts connect together, the
// first to lock gets true; the second gets false and closes its socket.
bool CConnectTCPGroup::ClaimOutcome()
{
    if (m_bReported || m_bStop)
        return false;
    m_bReported = true;
    return true;
}

void CConnectTCPGroup::OnAttemptConnected(CConnectThread* attempt, SOCKET s)
{
    std::vector<CConnectThread*> others;
    bool won = false;
    {
        CAutoLock lock(&m_cs);
        MoveToFinished(attempt);
        won = ClaimOutcome();
        if (won) {
            m_bSucceeded = true;
            others.assign(m_listRunning.begin(), m_listRunning.end());
            for (CConnectThread* o : others)
                m_listFinished.push_back(o);
            m_listRunning.clear();
        }
    }
    if (!won) {
        // Too late: the failure was reported, another attempt won, or the
        // connector is being released. Nobody expects this socket.
        ::close(s);
        return;
    }
    for (CConnectThread* o : others)
        o->Stop();
    // Waits without m_cs, since a loser needs that lock to report before its thread can end.
    for (CConnectThread* o : others)
        o->WaitForStop();
    m_rNotify.OnConnectTCPGroupNotifyConnected(s, attempt->GetIP(), attempt->GetPort());
}

void CConnectTCPGroup::OnAttemptFailed(CConnectThread* attempt)
{
    {
        CAutoLock lock(&m_cs);
        MoveToFinished(attempt);
    }
    std::lock_guard<std::mutex> lock(m_pauseMutex);
    m_bWake = true;
    m_pauseCv.notify_all();
}

// Returns false once the group is stopping. A wake-up that comes before the wait is kept in
// m_bWake, so the pause then ends at once.
bool CConnectTCPGroup::Pause()
{
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    // The limit is part of what ends the pause: a pause measures its time
    // from its start, so a move of the clock just before it would otherwise
    // wait for the next one.
    ClockWaitFor(m_pauseCv, lock, kSupervisorPauseMs,
                 [this] { return m_bWake || snet::ElapsedSince(m_uStart, GetTimestamp()) > kLimitMs; });
    m_bWake = false;
    lock.unlock();
    CAutoLock guard(&m_cs);
    return !m_bStop;
}

void CConnectTCPGroup::ReportFailed()
{
    std::vector<CConnectThread*> running;
    {
        CAutoLock lock(&m_cs);
        // A win also empties the running list, which brings the supervisor here; it then leaves
        // without reporting.
        if (m_bSucceeded || !ClaimOutcome())
            return;
        running.assign(m_listRunning.begin(), m_listRunning.end());
    }
    // Attempts still under way would only connect to be closed again.
    for (CConnectThread* a : running)
        a->Stop();
    m_rNotify.OnConnectTCPGroupNotifyFailed();
}

void CConnectTCPGroup::ThreadProcMain()
{
    std::uint32_t start = m_uStart;
    auto elapsed = [&start] { return snet::ElapsedSince(start, GetTimestamp()); };

    for (;;) {
        {
            CAutoLock lock(&m_cs);
            if (m_bStop)
                return;
            // Until this is set, an empty running list means nothing has begun; afterwards it
            // means every attempt has ended.
            if (m_bStarted)
                break;
        }
        if (!Pause())
            return;
        if (elapsed() > kLimitMs) {
            ReportFailed();
            return;
        }
    }
    for (;;) {
        bool allEnded = false;
        {
            CAutoLock lock(&m_cs);
            if (m_bStop)
                return;
            allEnded = m_listRunning.empty();
        }
        if (allEnded) {
            ReportFailed();
            return;
        }
        if (!Pause())
            return;
        if (elapsed() > kLimitMs) {
            ReportFailed();
            return;
        }
    }
}
