#pragma once
// The desktop sessions of the one-to-one session: the own desktop shown to
// the peer (CDesktopSendSession, over the VNC server of KVVnc) and the
// peer's desktop shown here (CDesktopRecvSession, over its viewer). The RFB
// stream of the two passes both ways over one file channel with the
// transports of FileChannelTransports.h; a one-second timer drives their
// reconnect check. The session window keeps at most one of them, routes
// desktop_ack, desktop_sdp and desktop_accept to it and ends it with Close.
//
// The server takes nothing from the channel before the peer accepted
// (Accept of the server), asks for the share's one-time password and serves
// one viewer; without remote control it drops the viewer's input itself.
//
// Threads: the constructors, Create, Start, OnAck, OnAccept, OnSdp, Close,
// the forwarders and the getters on the session window's thread, which runs
// the loop given; every call into the owner comes there (posted). The stream
// passes through on the transport's and the VNC layer's threads.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "FileChannelTransports.h"
#include "ShareAreaTarget.h"
#include "base/ThreadLoop.h"
#include "interfaces/IDlgMsg.h"
#include "media/FileChannel.h"
#include "vnc/VncDll.h"

// What the desktop sessions need of the session window.
class IDesktopOwner {
public:
    virtual IDlgMsgNotify& GetHost() = 0;
    // desktop_call to the peer: the channel, the server's start data, ctrl.
    virtual void SendDesktopCall(std::uint32_t channelId, const std::string& startData, bool allowControl) = 0;
    virtual void ShowSystemText(const std::wstring& text) = 0;
    // The viewer closed, could not be made or its stream ended: the window
    // hangs the desktop session up.
    virtual void OnDesktopViewerClosed() = 0;

protected:
    ~IDesktopOwner() = default;
};

// The VNC layer's factories and its check of start data; tests pass their
// own. The session's (VncFactory()) loads the layer with the first share,
// invitation or view and gives null (false) when it cannot be loaded.
class IVncFactory {
public:
    virtual IWinVNCDll* CreateServer(IWinVNCDllNotify* notify) = 0;
    virtual IVNCViewerDll* CreateViewer(IVNCViewerDllNotify* notify) = 0;
    virtual bool IsInitData(const void* data, int len) = 0;

protected:
    ~IVncFactory() = default;
};
IVncFactory& VncFactory();

std::wstring DesktopSendConnectedText(bool tcp);
std::wstring DesktopRecvConnectedText(bool direct, bool tcp, std::uint32_t ip);

class CDesktopSendSession : public CFileChannel,
                            public CHostFileChannelSender,
                            public IWinVNCDllNotify,
                            public IShareAreaTarget {
public:
    CDesktopSendSession(IDesktopOwner& owner, IThreadLoop& loop, IVncFactory& vnc = VncFactory(),
                        IFileTransportFactory& factory = FileTransportFactory());
    ~CDesktopSendSession() override;

    // Starts the server and sends desktop_call; on false the creator calls
    // Close and deletes the session.
    bool Create(std::uint32_t peerUid, bool allowControl);
    // desktop_ack.
    void OnAck();
    // desktop_accept: the server takes the viewer from now on.
    void OnAccept();
    void Close();

    bool IsAccepted() const { return m_accepted; }
    bool GetAllowControl() const { return m_allowControl; }
    std::uint32_t GetPeerUid() const { return m_peerUid; }

    // The server's settings (nothing, 0 or an empty area without a server).
    bool IsWindowShare() override;
    void SetWindowShare(bool on) override;
    void SetRegion(int left, int top, int right, int bottom) override;
    void SetShareWindow(VncWindow window) override;
    VncWindow GetShareWindow() override;
    VncRect GetRegion();
    void GetRegion(int& left, int& top, int& right, int& bottom) override;
    void SetFullScreen(bool on) override;
    bool IsFullScreen() override;
    void SetRegionShare(bool on) override;
    bool IsRegionShare() override;
    void SetQuality(int level);
    int GetQuality();
    void SetRemoteControl(bool on);

    std::uint32_t GetChannelID() override { return GetFileChannelID(); }

    // --- the transport's and the server's threads ---
    void OnFileSinkData(const void* data, int len) override;
    void OnServerData(const void* data, int len) override { OnFileChannelData(data, len); }
    void OnFileSenderConnected(std::uint32_t ip) override;

private:
    void SendSdp();

    IDesktopOwner& m_owner;
    IVncFactory& m_vnc;
    std::atomic<IWinVNCDll*> m_server{nullptr};
    std::uint32_t m_peerUid = 0;
    bool m_allowControl = false;
    bool m_accepted = false;
    IThreadLoop::TimerId m_timerId = 0;
    CLoopToken m_token;
};

class CDesktopRecvSession : public CFileChannel, public CHostFileChannelTransfer, public IVNCViewerDllNotify {
public:
    CDesktopRecvSession(IDesktopOwner& owner, IThreadLoop& loop, std::uint32_t channelId, bool allowControl,
                        IVncFactory& vnc = VncFactory(), IFileTransportFactory& factory = FileTransportFactory());
    ~CDesktopRecvSession() override;

    // False for start data that is missing or not the VNC layer's.
    bool Create(std::uint32_t peerUid, const void* initData, int initLength, const std::string& peerNatIp);
    // The user accepted: the direct way when both share a public address,
    // else desktop_ack at once.
    void Start();
    // desktop_sdp; a relay none of the host's rings holds is ignored.
    void OnSdp(const tagMCU_ITEM& mcu);
    void Close();

    bool HasViewer() const { return m_viewer.load() != nullptr; }
    IVNCViewerDll* GetViewer() const { return m_viewer.load(); }
    bool GetAllowControl() const { return m_allowControl; }
    // The invitation's start data, as the viewer gets it first.
    const std::vector<std::uint8_t>& GetInitData() const { return m_initData; }
    int ViewersMade() const { return m_viewersMade; }
    int Resumes() const { return m_resumes; }

    // --- the transport's and the viewer's threads ---
    void OnFileReceiverData(const char* data, int len) override;
    void OnFileReceiverConnected(std::uint32_t ip) override;
    void OnFileSinkData(const void*, int) override {}
    void OnViewerData(const void* data, int len) override { OnFileChannelData(data, len); }
    void OnViewerClosed() override;

protected:
    void RequestSenderMCU() override;

private:
    void OnConnected(std::uint32_t ip);
    void Resume();

    IDesktopOwner& m_owner;
    IVncFactory& m_vnc;
    const bool m_allowControl;
    std::vector<std::uint8_t> m_initData;
    std::string m_peerNatIp;
    std::uint32_t m_peerUid = 0;
    std::atomic<IVNCViewerDll*> m_viewer{nullptr};
    int m_viewersMade = 0;
    int m_resumes = 0;
    IThreadLoop::TimerId m_timerId = 0;
    CLoopToken m_token;
};
