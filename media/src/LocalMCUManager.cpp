/*
 * Owns the relay's UDP socket, TCP server and worker thread, and splits their traffic among the
 * audio, video, whiteboard, desktop and file parts. Connect opens both sockets on one port number
 * and starts the thread, which alternates periodic checks with sending passes. The first byte of a
 * datagram, or the type of a TCP session, selects the part. Probes and NAT answers go to a
 * process-wide peer-to-peer hook, which also decides which addresses are served. Shutdown stops
 * the thread before it releases the parts and, last, the sockets they send through.
 */
#include "media/LocalMCUManager.h"

#include <cstdio>
#include <mutex>
#include <new>

#include "base/Clock.h"
#include "base/CritSec.h"
#include "base/Event.h"
#include "media/McuDatagram.h"
#include "media/McuTcpValidate.h"
#include "media/MediaDrops.h"
#include "media/MediaP2PHook.h"
#include "media/RelayWake.h"

namespace {

// The hook belongs to the process, not to a manager: the peer-to-peer manager
// is made when the main window starts, the relay only at sign-in.
CCritSec& HookLock()
{
    // Allocated once and never deleted, so the lock stays usable for code that still runs during
    // process exit.
    static CCritSec* lock = new CCritSec;
    return *lock;
}
IMediaP2PHook* g_hook = nullptr;  // under HookLock

}  // namespace

CMediaSocketFactory CMediaSocketFactory::KVNet()
{
    return {[](IUdpClientNotify& notify, std::uint16_t port) { return CreateUdpClient(notify, port); },
            [](ITcpServerNotify& notify, std::uint16_t port) { return CreateTcpServer(notify, port); }};
}

CLocalMCUManager::CLocalMCUManager(CMediaSocketFactory sockets)
    : CLiveInstance<CLocalMCUManager>(this), m_sockets(std::move(sockets))
{
}

CLocalMCUManager::~CLocalMCUManager()
{
    Shutdown();
}

bool CLocalMCUManager::Connect(std::uint32_t)
{
    // A manager that is not the registered instance must not open sockets, because the static
    // functions reach only the registered one.
    if (!IsLiveInstance())
        return false;
    // The system picks the UDP number; another program may already listen on
    // TCP there, and a fresh pair usually gets past it.
    for (int attempt = 0; attempt <= kBindRetries && !m_pTcp.load(); ++attempt) {
        IUdpClient* udp = m_sockets.createUdp(*this, 0);
        if (!udp)
            return false;
        m_pUdp.store(udp);
        if (ITcpServer* tcp = m_sockets.createTcp(*this, udp->GetPort())) {
            m_pTcp.store(tcp);
            break;
        }
        // The pointer is cleared before the release, so a later SendUdpData finds null instead of
        // a released socket.
        m_pUdp.store(nullptr);
        udp->Release();
    }
    if (!m_pTcp.load())
        return false;
    // Has to precede StartThread; with the flag still set, the new thread would leave its loop at
    // once. If the start fails, the sockets stay open until Shutdown releases them.
    m_bStop.store(false);
    return StartThread();
}

void CLocalMCUManager::ThreadProcMain()
{
    std::uint32_t checked = GetTimestamp();
    while (!m_bStop.load()) {
        const std::uint32_t now = GetTimestamp();
        // Unsigned subtraction keeps the interval right when the 32-bit timestamp wraps: checked =
        // 0xFFFFFFF0 and now = 0x10 give 0x20, that is 32.
        if (now - checked > kCheckIntervalMs) {
            RunChecks();
            checked = now;
        }
        // The thread waits only after a round in which nothing was sent. The wait is bounded, so
        // checks still run on time without a signal, and Shutdown sets the event to end it early.
        if (!RunSendingPasses() && !m_bStop.load())
            MediaRelayEvent().Wait(1);
    }
}

void CLocalMCUManager::RunChecks()
{
    m_audio.DoCheck();
    m_video.DoCheck();
    m_wb.DoCheck();
    m_desktop.DoCheck();
    m_file.DoCheck();
    if (ITcpServer* tcp = m_pTcp.load())
        tcp->DoCheck();
    // Held during the call, so SetP2PHook cannot swap the hook out while it is in use.
    CAutoLock lock(&HookLock());
    if (g_hook)
        g_hook->SendNATQuery();
}

bool CLocalMCUManager::RunSendingPasses()
{
    // Every part gets its pass, whatever the others answered.
    bool sent = m_video.DoSendData();
    // The call stands left of ||, so it runs even when sent is already true; the other way round,
    // busy video would starve the remaining parts.
    sent = m_wb.DoSendData() || sent;
    sent = m_desktop.DoSendData() || sent;
    sent = m_file.DoSendData() || sent;
    return sent;
}

void CLocalMCUManager::SendUdpData(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    if (IUdpClient* udp = m_pUdp.load())
        udp->SendTo(data, len, ip, port);
}

bool CLocalMCUManager::RemoveTcpSession(ITcpSession* session)
{
    ITcpServer* tcp = m_pTcp.load();
    return tcp && tcp->RemoveSession(session);
}

void CLocalMCUManager::OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    // The switch below reads data[0], so at least one byte must be there.
    if (!data || len <= 0) {
        CountMediaDrop(EMediaDrop::EmptyDatagram);
        return;
    }
    // The cast keeps type bytes of 0x80 and above from turning negative where char is signed.
    switch (static_cast<std::uint8_t>(data[0])) {
    case MCU_MEDIA_AUDIO:
        m_audio.OnUdpClientNotifyReceivedFrame(data + 1, len - 1, ip, port);
        break;
    case MCU_MEDIA_VIDEO:
        m_video.OnUdpClientNotifyReceivedFrame(data + 1, len - 1, ip, port);
        break;
    case MCU_MEDIA_WB:
        m_wb.OnUdpClientNotifyReceivedFrame(data + 1, len - 1, ip, port);
        break;
    case MCU_MEDIA_DESKTOP:
        m_desktop.OnUdpClientNotifyReceivedFrame(data + 1, len - 1, ip, port);
        break;
    case MCU_MEDIA_FILE:
        m_file.OnUdpClientNotifyReceivedFrame(data + 1, len - 1, ip, port);
        break;
    case MCU_MEDIA_PROBE:
    case MCU_MEDIA_PROBE_ACK:
        // Probes are passed with their type byte, since ReadMcuProbe tells a question from an
        // answer out of the whole datagram.
        OnProbe(data, len, ip, port);
        break;
    case MCU_MEDIA_NAT:
        OnNATAnswer(data, len, ip, port);
        break;
    default:
        CountMediaDrop(EMediaDrop::UnknownMediaType);
        break;
    }
}

void CLocalMCUManager::OnProbe(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    bool answer = false;
    std::uint32_t userId = 0;
    if (!ReadMcuProbe(data, len, answer, userId)) {
        CountMediaDrop(EMediaDrop::ProbeLength);
        return;
    }
    CAutoLock lock(&HookLock());
    if (!g_hook) {
        CountMediaDrop(EMediaDrop::NoPeerToPeer);
        return;
    }
    if (answer) {
        g_hook->OnProbeAnswer(userId, ip, port);
        return;
    }
    // The hook decides whether this user and address get an answer; on false the probe is dropped
    // without a reply.
    if (!g_hook->OnProbe(userId, ip, port))
        return;
    // Twice: one answer may be lost while the NATs are being punched through.
    const auto reply = WriteMcuProbe(true, g_hook->GetLocalUserID());
    SendUdpData(reply.data(), kMcuProbeLength, ip, port);
    SendUdpData(reply.data(), kMcuProbeLength, ip, port);
}

void CLocalMCUManager::OnNATAnswer(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    if (len < kMcuNatAnswerLength) {
        CountMediaDrop(EMediaDrop::NatAnswerLength);
        return;
    }
    CAutoLock lock(&HookLock());
    if (!g_hook) {
        CountMediaDrop(EMediaDrop::NoPeerToPeer);
        return;
    }
    // The hook gets the answer without the type byte, while the length test above counts it.
    g_hook->OnNATAnswer(data + 1, len - 1, ip, port);
}

bool CLocalMCUManager::OnTcpSessionNotifyValidate(ITcpSession* session, std::uint32_t type, const void* data, int len)
{
    // Only the three known types are checked by host. Other types fall through to the default case
    // and are counted as TcpType, not as NotAPeer.
    if ((type == MCU_TCP_WB_CLIENT || type == MCU_TCP_DESKTOP_RECEIVER || type == MCU_TCP_FILE_RECEIVER) &&
        !MayServeTcp(session->GetRemoteIP()))
        return false;
    switch (type) {
    case MCU_TCP_WB_CLIENT:
        return m_wb.OnTcpSessionNotifyValidate(session, type, data, len);
    case MCU_TCP_DESKTOP_RECEIVER:
        return m_desktop.OnTcpSessionNotifyValidate(session, type, data, len);
    case MCU_TCP_FILE_RECEIVER:
        return m_file.OnTcpSessionNotifyValidate(session, type, data, len);
    default:
        CountMediaDrop(EMediaDrop::TcpType);
        return false;
    }
}

// Works when run twice, as happens when ReleaseConnections calls it and the destructor follows:
// exchange hands out each socket pointer once, so the second run finds null and releases nothing.
void CLocalMCUManager::Shutdown()
{
    m_bStop.store(true);
    MediaRelayEvent().Set();
    // The thread walks the parts' tables, so it has to be finished before they are emptied.
    WaitForStop();
    m_audio.ReleaseConnections();
    m_video.ReleaseConnections();
    m_wb.ReleaseConnections();
    m_desktop.ReleaseConnections();
    m_file.ReleaseConnections();
    if (ITcpServer* tcp = m_pTcp.exchange(nullptr))
        tcp->Release();
    if (IUdpClient* udp = m_pUdp.exchange(nullptr))
        udp->Release();
}

void CLocalMCUManager::ReleaseConnections()
{
    Shutdown();
    // The object must come from new, and the caller may not touch it after this call.
    delete this;
}

std::uint16_t CLocalMCUManager::GetUDPPort()
{
    IUdpClient* udp = m_pUdp.load();
    return udp ? udp->GetPort() : 0;
}

void CLocalMCUManager::SetP2PHook(IMediaP2PHook* hook)
{
    CAutoLock lock(&HookLock());
    g_hook = hook;
}

bool CLocalMCUManager::MayServe(std::uint32_t ip, std::uint16_t port)
{
    CAutoLock lock(&HookLock());
    // Without a hook there is no peer list to ask, and every address is accepted. With one, both
    // ip and port have to match; MayServeTcp asks for the host alone.
    if (!g_hook || g_hook->IsPeerAddress(ip, port))
        return true;
    CountMediaDrop(EMediaDrop::NotAPeer);
    return false;
}

bool CLocalMCUManager::MayServeTcp(std::uint32_t ip)
{
    CAutoLock lock(&HookLock());
    if (!g_hook || g_hook->IsPeerHost(ip))
        return true;
    CountMediaDrop(EMediaDrop::NotAPeer);
    return false;
}

KVLIBMC_API ILocalMcuMgr* CreateLocalMcuMgr(std::uint16_t)
{
    // Two managers would fight over one instance pointer and leave the
    // survivor unreachable to the endpoints.
    static std::mutex creating;
    // Keeps the instance test and the construction together, so two threads cannot both find no
    // manager and each make one.
    std::lock_guard<std::mutex> lock(creating);
    if (CLocalMCUManager::Instance()) {
        std::fprintf(stderr, "KVLibMC: a local relay already runs in this process; no second one is made\n");
        return nullptr;
    }
    auto* manager = new (std::nothrow) CLocalMCUManager;
    if (!manager)
        return nullptr;
    if (!manager->Connect()) {
        std::fprintf(stderr, "KVLibMC: the local relay cannot open its UDP socket and TCP server\n");
        // Closes whatever Connect had opened and deletes the manager, so no separate delete may
        // follow.
        manager->ReleaseConnections();
        return nullptr;
    }
    return manager;
}
