#include "snet/IOEventManager.h"

#include <memory>
#include <mutex>

#include "LoopInternal.h"

namespace {

// The loop of the process and how many users hold it. Users take a reference
// to the instance for the length of one call, so FreeInstance never deletes
// it under a registration that is still being made.
std::mutex g_instanceMutex;
std::shared_ptr<CIOEventManager> g_instance;
int g_users = 0;

thread_local bool t_onLoopThread = false;

// An idle cycle: poll() waits this long for the sockets whose objects want
// something, so a ready socket waits at most one cycle and an object whose
// wish changes without a wake-up is asked again soon.
constexpr int kCycleMs = 1;

std::shared_ptr<CIOEventManager> Current()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    return g_instance;
}

}  // namespace

CIOEventManager::CIOEventManager() = default;

CIOEventManager::~CIOEventManager()
{
    ReleaseConnections();
}

bool CIOEventManager::CreateInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_instance) {
        ++g_users;
        return true;
    }
    std::shared_ptr<CIOEventManager> manager(new CIOEventManager);
    if (!manager->Connect()) {
        manager->ReleaseConnections();
        return false;
    }
    g_instance = std::move(manager);
    g_users = 1;
    return true;
}

void CIOEventManager::FreeInstance()
{
    std::shared_ptr<CIOEventManager> manager;
    {
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        if (!g_instance || --g_users > 0)
            return;
        manager = std::move(g_instance);
    }
    if (t_onLoopThread) {
        // The loop thread cannot join itself: let it end, and keep the object
        // alive for its last steps rather than delete it under it.
        manager->m_bStop.store(true);
        manager->Wake();
        new std::shared_ptr<CIOEventManager>(std::move(manager));
        return;
    }
    manager->ReleaseConnections();
}

CIOEventManager* CIOEventManager::Instance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    return g_instance.get();
}

void CIOEventManager::AddIOEvent(SOCKET s, CIOEvent* obj)
{
    if (s == INVALID_SOCKET || obj == nullptr)
        return;
    if (auto manager = Current())
        manager->Add(s, obj);
}

void CIOEventManager::RemoveIOEvent(SOCKET s)
{
    if (s == INVALID_SOCKET)
        return;
    if (auto manager = Current())
        manager->Remove(s, nullptr);
}

void CIOEventManager::WakeUp()
{
    if (t_onLoopThread)
        return;
    if (auto manager = Current())
        manager->Wake();
}

void SNetRemoveIOEventIf(SOCKET s, const CIOEvent* obj)
{
    if (auto manager = Current())
        manager->Remove(s, obj);
}

bool CIOEventManager::Connect()
{
    m_bStop.store(false);
    if (!CIOEventSelect::Connect())
        return false;
    return StartThread();
}

void CIOEventManager::ReleaseConnections()
{
    m_bStop.store(true);
    Wake();
    WaitForStop();
    {
        CAutoLock lock(&m_csRegistry);
        m_mapEvents.clear();
        ++m_version;
    }
    CIOEventSelect::ReleaseConnections();
}

void CIOEventManager::Add(SOCKET s, CIOEvent* obj)
{
    {
        CAutoLock lock(&m_csRegistry);
        m_mapEvents[s] = obj;
        ++m_version;
    }
    if (!t_onLoopThread)
        Wake();
}

void CIOEventManager::Remove(SOCKET s, const CIOEvent* onlyIf)
{
    CAutoLock lock(&m_csRegistry);
    if (s == INVALID_SOCKET)
        return;
    auto it = m_mapEvents.find(s);
    if (it == m_mapEvents.end() || (onlyIf != nullptr && it->second != onlyIf))
        return;
    m_mapEvents.erase(it);
    ++m_version;
}

bool CIOEventManager::PendingEvents()
{
    CAutoLock lock(&m_csRegistry);
    // The queries may register or remove sockets; a snapshot keeps the walk
    // valid, and an entry changed meanwhile is looked up again.
    m_snapshot.assign(m_mapEvents.begin(), m_mapEvents.end());
    const std::uint64_t version = m_version;
    bool pending = false;
    for (const auto& [s, obj] : m_snapshot) {
        if (m_version != version) {
            auto it = m_mapEvents.find(s);
            if (it == m_mapEvents.end() || it->second != obj)
                continue;
        }
        bool read = obj->WantReading();
        bool write = obj->WantWriting();
        if ((read || write) && AddEvent(s, read, write))
            pending = true;
    }
    return pending;
}

bool CIOEventManager::Dispatch(SOCKET s, bool read)
{
    CAutoLock lock(&m_csRegistry);
    auto it = m_mapEvents.find(s);
    if (it == m_mapEvents.end())
        return false;
    CIOEvent* obj = it->second;
    int result = read ? obj->OnRead() : obj->OnWrite();
    if (result == 0)
        return false;
    if (result < 0) {
        // The handler may have handed its socket to a new object already;
        // only its own registration goes.
        auto again = m_mapEvents.find(s);
        if (again != m_mapEvents.end() && again->second == obj) {
            m_mapEvents.erase(again);
            ++m_version;
        }
    }
    return true;
}

bool CIOEventManager::OnReadEvent(SOCKET s)
{
    return Dispatch(s, true);
}

bool CIOEventManager::OnWriteEvent(SOCKET s)
{
    return Dispatch(s, false);
}

void CIOEventManager::ThreadProcMain()
{
    t_onLoopThread = true;
    while (!m_bStop.load()) {
        int timeout = kCycleMs;
        if (!PendingEvents()) {
            CAutoLock lock(&m_csRegistry);
            // With nothing registered there is nothing to ask until a
            // registration wakes the loop.
            if (m_mapEvents.empty())
                timeout = -1;
        }
        PollingEvents(timeout);
    }
    t_onLoopThread = false;
}
