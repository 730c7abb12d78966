#pragma once
// The local relay manager: owner of the process's one media UDP socket, of a
// TCP server on the same port number and of the relay thread, and through its
// five relay parts the process's own small relay. Every UDP media endpoint of
// the library sends through SendUdpData; every datagram that reaches the
// socket is dispatched here by media type. One manager lives per process;
// endpoints reach it and its parts through their Instance accessors.
//
// Threads of the media transport:
// - the media socket's receive thread: OnUdpClientNotifyReceivedFrame, and
//   through it every part's dispatch, the peer-to-peer hook's probe and NAT
//   calls, and the sessions' acknowledgement handling;
// - each accepted TCP connection's thread: OnTcpSessionNotifyValidate;
// - the relay thread (ThreadProcMain): the checks once more than 1000 ms have
//   passed (audio, video, whiteboard, desktop, file, the TCP server, the NAT
//   query step) and otherwise back-to-back sending passes (video, whiteboard,
//   desktop, file); after a round that sent nothing it waits on the relay
//   event (RelayWake.h) for at most 1 ms, so an idle relay does not spin and a
//   busy one never waits;
// - application threads: creating and releasing the manager, registering
//   endpoints and channels with the parts, SendUdpData.
// Notifications of media endpoints run on those threads, never on the
// user-interface thread.
#include <atomic>
#include <cstdint>
#include <functional>

#include "base/Thread.h"
#include "interfaces/ILocalMcuMgr.h"
#include "kvnet/ITcpServer.h"
#include "kvnet/IUdpClient.h"
#include "media/LiveInstance.h"
#include "media/LocalMCUAudio.h"
#include "media/LocalMCUDesktop.h"
#include "media/LocalMCUFile.h"
#include "media/LocalMCUVideo.h"
#include "media/LocalMCUWB.h"

class IMediaP2PHook;

// How the manager opens its socket and server; KVNet's factories unless a
// test passes its own.
struct CMediaSocketFactory {
    std::function<IUdpClient*(IUdpClientNotify&, std::uint16_t)> createUdp;
    std::function<ITcpServer*(ITcpServerNotify&, std::uint16_t)> createTcp;

    static CMediaSocketFactory KVNet();
};

class CLocalMCUManager : public CThread,
                         public IUdpClientNotify,
                         public ITcpServerNotify,
                         public ILocalMcuMgr,
                         public CLiveInstance<CLocalMCUManager> {
public:
    // When the TCP server cannot have the number the system gave the UDP
    // socket, the pair is tried again on a new number this many times.
    static constexpr int kBindRetries = 8;
    static constexpr std::uint32_t kCheckIntervalMs = 1000;

    explicit CLocalMCUManager(CMediaSocketFactory sockets = CMediaSocketFactory::KVNet());
    ~CLocalMCUManager() override;

    using CLiveInstance<CLocalMCUManager>::Instance;

    // Opens the socket on a port the system chooses, the TCP server on the
    // same number, and starts the relay thread. False when this is not the
    // process's live manager or a step fails; what was made is freed by
    // ReleaseConnections.
    bool Connect(std::uint32_t unused = 0);
    // One datagram through the media socket (host order); nothing happens
    // without a socket.
    void SendUdpData(const char* data, int len, std::uint32_t ip, std::uint16_t port);
    // Takes an accepted connection out of the TCP server's keeping, so that a
    // part can own it.
    bool RemoveTcpSession(ITcpSession* session);

    void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port) override;
    bool OnTcpSessionNotifyValidate(ITcpSession* session, std::uint32_t type, const void* data, int len) override;

    // Stops the thread, empties the parts, closes the server and the socket
    // and deletes the manager.
    void ReleaseConnections() override;
    std::uint16_t GetUDPPort() override;

    // The peer-to-peer manager installs itself here (null removes it); the
    // hook outlives managers. Removing waits until a hook call under way on
    // another thread has returned.
    static void SetP2PHook(IMediaP2PHook* hook);
    // Whether the relay's parts may serve a connect from ip:port, or a TCP
    // connection from ip: always without a hook, only for recorded peers
    // with one. A refusal is counted.
    static bool MayServe(std::uint32_t ip, std::uint16_t port);
    static bool MayServeTcp(std::uint32_t ip);

protected:
    void ThreadProcMain() override;

private:
    // Stops the thread, empties the parts, closes the server and the socket;
    // a second call does nothing more.
    void Shutdown();
    void RunChecks();
    bool RunSendingPasses();
    void OnProbe(const char* data, int len, std::uint32_t ip, std::uint16_t port);
    void OnNATAnswer(const char* data, int len, std::uint32_t ip, std::uint16_t port);

    CMediaSocketFactory m_sockets;
    std::atomic<bool> m_bStop{false};
    std::atomic<IUdpClient*> m_pUdp{nullptr};
    std::atomic<ITcpServer*> m_pTcp{nullptr};
    // Constructed in this order, destroyed in the reverse one.
    CLocalMCUWB m_wb;
    CLocalMCUDesktop m_desktop;
    CLocalMCUFile m_file;
    CLocalMCUAudio m_audio;
    CLocalMCUVideo m_video;
};
