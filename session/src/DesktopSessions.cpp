/*
 * Carries a shared desktop over a file channel: the send session feeds it from a VNC server, the
 * receive session hands its data to a VNC viewer. The sender makes its server first and invites
 * the peer with the server's start data; the receiver keeps that data until its channel connects
 * and then gives it to a new viewer. Between the two, an ack asks for the sender's relay and an
 * sdp packet names it. Connection events are posted to the loop, while stream data goes straight
 * to the server or viewer through an atomic pointer. Closing stops the channel before that pointer
 * is released.
 */
#include "DesktopSessions.h"

#include "AnnouncedRelay.h"
#include "LibraryEntry.h"
#include "PeerPacketWriter.h"
#include "base/CmdPacket.h"
#include "trace/TraceStream.h"

namespace {

constexpr std::uint32_t kTimerMs = 1000;
// GetInitData's buffer.
constexpr int kInitBuffer = 8192;

struct VncEntries {
    WinVNCEntry server = nullptr;
    VNCViewerEntry viewer = nullptr;
    VncInitDataEntry isInitData = nullptr;
};

// The VNC layer brings libvncserver, libvncclient and what they pull in: it
// is loaded with the first share, invitation or view, not with the session
// window, and stays loaded (its threads may outlive a session).
const VncEntries& VncLibrary()
{
    // Looked up once, on first use. An entry that was not found stays null for the life of the
    // process, and the methods of CLibraryVnc then report failure.
    static const VncEntries entries{
        reinterpret_cast<WinVNCEntry>(FindLibraryEntry(kVncLibrary, kWinVNCEntry, "VNC library")),
        reinterpret_cast<VNCViewerEntry>(FindLibraryEntry(kVncLibrary, kVNCViewerEntry, "VNC library")),
        reinterpret_cast<VncInitDataEntry>(FindLibraryEntry(kVncLibrary, kVncInitDataEntry, "VNC library"))};
    return entries;
}

class CLibraryVnc final : public IVncFactory {
public:
    IWinVNCDll* CreateServer(IWinVNCDllNotify* notify) override
    {
        const WinVNCEntry entry = VncLibrary().server;
        return entry ? entry(notify) : nullptr;
    }
    IVNCViewerDll* CreateViewer(IVNCViewerDllNotify* notify) override
    {
        const VNCViewerEntry entry = VncLibrary().viewer;
        return entry ? entry(notify) : nullptr;
    }
    bool IsInitData(const void* data, int len) override
    {
        const VncInitDataEntry entry = VncLibrary().isInitData;
        return entry && entry(data, len);
    }
};

}  // namespace

IVncFactory& VncFactory()
{
    static CLibraryVnc vnc;
    return vnc;
}

std::wstring DesktopSendConnectedText(bool tcp)
{
    return std::wstring(L"通过") + (tcp ? L"TCP-MCU" : L"UDP-MCU") + L"方式连接上对方的桌面通道";
}

std::wstring DesktopRecvConnectedText(bool direct, bool tcp, std::uint32_t ip)
{
    // The relay's kind is named only for a known address that was not reached directly. With tcp
    // set, such an address gives the TCP text.
    if (ip == 0 || direct)
        return L"连接上对方的桌面通道";
    return std::wstring(tcp ? L"TCP中转" : L"UDP中转") + L"连接上对方的桌面通道";
}

// --- CDesktopSendSession ---

CDesktopSendSession::CDesktopSendSession(IDesktopOwner& owner, IThreadLoop& loop, IVncFactory& vnc,
                                         IFileTransportFactory& factory)
    : CFileChannel(0), CHostFileChannelSender(owner.GetHost(), factory), m_owner(owner), m_vnc(vnc), m_token(loop)
{
}

CDesktopSendSession::~CDesktopSendSession()
{
    // The owner normally has closed the session already; a second Close finds the pointer null and
    // releases nothing.
    Close();
}

bool CDesktopSendSession::Create(std::uint32_t peerUid, bool allowControl)
{
    IWinVNCDll* server = m_vnc.CreateServer(this);
    if (!server)
        return false;
    // Stored before the steps that can fail, so that Close releases the server when one of them
    // does.
    m_server = server;
    if (!CFileChannel::Connect())
        return false;
    m_allowControl = allowControl;
    // Set before the start data is fetched and the peer invited, so the server has the permission
    // before anyone can connect.
    server->SetRemoteControl(allowControl);
    std::string data(kInitBuffer, '\0');
    // Goes in as the buffer's size and comes back as the length used; below 1 there is nothing to
    // invite the peer with.
    int len = kInitBuffer;
    server->GetInitData(data.data(), &len);
    if (len < 1)
        return false;
    data.resize(static_cast<std::size_t>(len));
    m_peerUid = peerUid;
    // Sent once the channel is open, because the invitation carries its ID.
    m_owner.SendDesktopCall(GetFileChannelID(), data, allowControl);
    m_timerId = m_token.SetTimer(kTimerMs, [this] { CFileChannelSender::CheckReconnect(); });
    return true;
}

// The receiver asks for the relay. Without a connection one is started, and OnFileSenderConnected
// sends the answer later; with one, the current relay is sent again unless it is still empty.
void CDesktopSendSession::OnAck()
{
    if (!CFileChannelSender::IsConnected()) {
        CFileChannelSender::Connect();
        return;
    }
    if (!IsEmptyMCU(GetMCU()))
        SendSdp();
}

void CDesktopSendSession::OnAccept()
{
    m_accepted = true;
    if (IWinVNCDll* s = m_server.load())
        s->Accept();
}

void CDesktopSendSession::SendSdp()
{
    CCmdPacket packet;
    WriteDesktopSdp(packet, GetMCU());
    m_owner.GetHost().SendPeerPacket(m_peerUid, packet);
}

void CDesktopSendSession::OnFileSenderConnected(std::uint32_t ip)
{
    CFileChannelSender::OnFileSenderConnected(ip);
    // The packet and the text belong to the user-interface thread. Close cancels the token, so a
    // connection reported just before it leads to neither.
    m_token.Post([this] {
        SendSdp();
        m_owner.ShowSystemText(DesktopSendConnectedText(IsUseTcp()));
    });
}

// The viewer's input coming back over the channel. Data that arrives after Close finds no server
// and is dropped.
void CDesktopSendSession::OnFileSinkData(const void* data, int len)
{
    if (IWinVNCDll* s = m_server.load())
        s->OnData(data, len);
}

void CDesktopSendSession::Close()
{
    // First the timer and queued posts, so that no reconnect starts while the channel is being
    // taken down.
    m_token.Cancel();
    m_timerId = 0;
    CFileChannelSender::Disconnect();
    CFileChannel::ReleaseConnections();
    // After the channel: no more data reaches the server.
    if (IWinVNCDll* s = m_server.exchange(nullptr))
        s->Release();
}

// This and the calls below work on the server only while it exists. After Close the setters do
// nothing and the getters return false, 0 or an empty rectangle.
bool CDesktopSendSession::IsWindowShare()
{
    IWinVNCDll* s = m_server.load();
    return s && s->IsWindowShare();
}
void CDesktopSendSession::SetWindowShare(bool on)
{
    if (IWinVNCDll* s = m_server.load())
        s->SetWindowShare(on);
}
void CDesktopSendSession::SetRegion(int left, int top, int right, int bottom)
{
    if (IWinVNCDll* s = m_server.load())
        s->SetRegion(left, top, right, bottom);
}
void CDesktopSendSession::SetShareWindow(VncWindow window)
{
    if (IWinVNCDll* s = m_server.load())
        s->SetShareWindow(window);
}
VncWindow CDesktopSendSession::GetShareWindow()
{
    IWinVNCDll* s = m_server.load();
    return s ? s->GetShareWindow() : 0;
}
VncRect CDesktopSendSession::GetRegion()
{
    IWinVNCDll* s = m_server.load();
    return s ? s->GetRegion() : VncRect{};
}
void CDesktopSendSession::GetRegion(int& left, int& top, int& right, int& bottom)
{
    const VncRect r = GetRegion();
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
}
void CDesktopSendSession::SetFullScreen(bool on)
{
    if (IWinVNCDll* s = m_server.load())
        s->SetFullScreen(on);
}
bool CDesktopSendSession::IsFullScreen()
{
    IWinVNCDll* s = m_server.load();
    return s && s->IsFullScreen();
}
void CDesktopSendSession::SetRegionShare(bool on)
{
    if (IWinVNCDll* s = m_server.load())
        s->SetRegionShare(on);
}
bool CDesktopSendSession::IsRegionShare()
{
    IWinVNCDll* s = m_server.load();
    return s && s->IsRegionShare();
}
void CDesktopSendSession::SetQuality(int level)
{
    if (IWinVNCDll* s = m_server.load())
        s->SetQuality(level);
}
int CDesktopSendSession::GetQuality()
{
    IWinVNCDll* s = m_server.load();
    // 0 is none of the menu's quality levels, so no level shows as chosen without a server.
    return s ? s->GetQuality() : 0;
}
void CDesktopSendSession::SetRemoteControl(bool on)
{
    if (IWinVNCDll* s = m_server.load())
        s->SetRemoteControl(on);
}

// --- CDesktopRecvSession ---

CDesktopRecvSession::CDesktopRecvSession(IDesktopOwner& owner, IThreadLoop& loop, std::uint32_t channelId,
                                         bool allowControl, IVncFactory& vnc, IFileTransportFactory& factory)
    : CFileChannel(channelId),
      CHostFileChannelTransfer(owner.GetHost(), factory),
      m_owner(owner),
      m_vnc(vnc),
      m_allowControl(allowControl),
      m_token(loop)
{
}

CDesktopRecvSession::~CDesktopRecvSession()
{
    Close();
}

bool CDesktopRecvSession::Create(std::uint32_t peerUid, const void* initData, int initLength,
                                 const std::string& peerNatIp)
{
    // Checked before the channel is opened, so a refused invitation leaves nothing connected.
    if (!initData || initLength <= 0 || !m_vnc.IsInitData(initData, initLength))
        return false;
    if (!CFileChannel::Connect())
        return false;
    m_peerNatIp = peerNatIp;
    const auto* p = static_cast<const std::uint8_t*>(initData);
    // Copied, because the viewer that needs it is made only when the channel connects, long after
    // the caller's packet may be gone.
    m_initData.assign(p, p + initLength);
    m_peerUid = peerUid;
    m_timerId = m_token.SetTimer(kTimerMs, [this] { CFileChannelTransfer::CheckReconnect(); });
    return true;
}

// Two equal, non-empty NAT addresses make it try the peer directly, by its user ID. If they differ
// or that opening fails, the channel is opened with 0 for the peer and the sender is asked for its
// relay.
void CDesktopRecvSession::Start()
{
    const std::string own = m_owner.GetHost().GetNatIP();
    // Behind one public address the direct way may work.
    if (!own.empty() && own == m_peerNatIp && CFileChannelTransfer::Open(GetFileChannelID(), m_peerUid))
        return;
    CFileChannelTransfer::Open(GetFileChannelID(), 0);
    RequestSenderMCU();
}

void CDesktopRecvSession::OnSdp(const tagMCU_ITEM& mcu)
{
    // A relay the server did not announce to this client is not followed.
    if (!IsAnnouncedRelay(m_owner.GetHost(), mcu))
        return;
    // A viewer that already exists is resumed only when SetSenderMCU returns false; otherwise
    // nothing more is done here.
    if (!CFileChannelTransfer::SetSenderMCU(mcu) && m_viewer.load())
        Resume();
}

void CDesktopRecvSession::Resume()
{
    if (IVNCViewerDll* v = m_viewer.load()) {
        ++m_resumes;
        v->Resume();
    }
}

// The request travels as the desktop ack packet, which the other side answers in
// CDesktopSendSession::OnAck.
void CDesktopRecvSession::RequestSenderMCU()
{
    CCmdPacket packet;
    WriteDesktopAck(packet);
    m_owner.GetHost().SendPeerPacket(m_peerUid, packet);
}

void CDesktopRecvSession::OnFileReceiverConnected(std::uint32_t ip)
{
    CFileChannelTransfer::OnFileReceiverConnected(ip);
    // The viewer is made on the loop's thread, not inside the channel's callback, and not at all
    // once Close has cancelled the token.
    m_token.Post([this, ip] { OnConnected(ip); });
}

void CDesktopRecvSession::OnConnected(std::uint32_t ip)
{
    // The first connection makes the viewer and later ones find it here, so the start data is
    // given just once.
    if (m_viewer.load()) {
        // A reconnection: the viewer opens a new connection, no new text.
        Resume();
        return;
    }
    IVNCViewerDll* viewer = m_vnc.CreateViewer(this);
    if (!viewer) {
        // Without a viewer the session has no use. The owner ends it on a later turn, so returning
        // into this object is still valid.
        m_owner.OnDesktopViewerClosed();
        return;
    }
    ++m_viewersMade;
    // The start data first: the stream's frames may follow at once.
    viewer->OnData(m_initData.data(), static_cast<int>(m_initData.size()));
    // The peer's permission is turned round: control not allowed means view only.
    viewer->SetViewOnly(!m_allowControl);
    // Published last, so OnFileReceiverData cannot pass stream data to the viewer ahead of its
    // start data.
    m_viewer = viewer;
    m_owner.ShowSystemText(DesktopRecvConnectedText(IsP2PActive(), IsUseTcp(), ip));
}

void CDesktopRecvSession::OnFileReceiverData(const char* data, int len)
{
    if (IVNCViewerDll* v = m_viewer.load())
        v->OnData(data, len);
}

void CDesktopRecvSession::OnViewerClosed()
{
    // Posted, so the viewer is not released from inside its own call. After Close the report is
    // dropped.
    m_token.Post([this] { m_owner.OnDesktopViewerClosed(); });
}

void CDesktopRecvSession::Close()
{
    // The same order as in the send session: queued work, then the channel, then the viewer. The
    // exchange leaves null behind, so a second call does not release the viewer again.
    m_token.Cancel();
    m_timerId = 0;
    CFileChannelTransfer::Stop();
    CFileChannel::ReleaseConnections();
    if (IVNCViewerDll* v = m_viewer.exchange(nullptr))
        v->Release();
    m_initData.clear();
}
