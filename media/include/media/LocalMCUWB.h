#pragma once
// The local relay's whiteboard part: the registries of the process's
// whiteboard channels, of the session clients that talk through the media
// socket (UDP and peer-to-peer) and of the server sessions it makes for
// remote clients over UDP or TCP (connection type 9). It answers every
// whiteboard datagram and TCP connection, checks its server sessions once a
// second and runs the sending pass of every UDP session.
//
// Reading rules besides the codec's: a datagram for an existing server
// session is accepted only from the address and port the session was made
// for; connects for boards not held, answers for unknown clients are dropped
// unanswered (and counted). Where a peer-to-peer manager runs, only its
// recorded peers get a server session. Removing a channel releases only the
// server sessions of that channel.
//
// Each table has its own recursive lock, held while a found session handles
// the datagram; the connect and validation steps take the server-session
// lock and the channel lock one after the other, never together; sessions
// are released and deleted after their table's lock is released.
//
// Threads: OnUdpClientNotifyReceivedFrame on the media socket's receive
// thread; OnTcpSessionNotifyValidate on the accepted connection's thread;
// DoCheck and DoSendData on the relay thread; registration and the creators
// on application threads; ReleaseConnections on the thread that releases the
// manager, after the relay thread has stopped.
#include <cstdint>
#include <functional>
#include <map>

#include "base/CritSec.h"
#include "media/LiveInstance.h"

class ITcpSession;
class CWBChannel;
class CWBSession;
class CWBClientUDP;
class CWBSessionServerUDP;
class IWBSessionClientNotify;

class CLocalMCUWB : public CLiveInstance<CLocalMCUWB> {
public:
    CLocalMCUWB();
    virtual ~CLocalMCUWB();

    // Clears the server sessions, then deletes the channels still
    // registered.
    virtual void ReleaseConnections();

    void AddWBChannel(CWBChannel* channel);
    // Also releases the server sessions of that channel.
    void RemoveWBChannel(CWBChannel* channel);
    // Deletes (without releasing) every channel that reports itself empty.
    void CheckWBChannel();
    void ClearWBChannel();
    void AddWBSession(CWBClientUDP* session);
    void RemoveWBSession(CWBClientUDP* session);
    void AddWBSessionServer(CWBSession* session);
    void RemoveWBSessionServer(CWBSession* session);
    // Releases every server session that reports itself disconnected.
    void CheckWBSessionServer();
    void ClearWBSessionServer();

    void DoCheck();
    bool DoSendData();
    void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port);
    // A first frame of connection type 9; true keeps the connection.
    bool OnTcpSessionNotifyValidate(ITcpSession* session, std::uint32_t type, const void* data, int len);

    // Null when no whiteboard part exists or no channel of that id is
    // registered; fn builds the client on the channel under the channel lock.
    template <class Client>
    static Client* CreateClient(std::uint32_t channelId, const std::function<Client*(CWBChannel&)>& fn)
    {
        CLocalMCUWB* self = Instance();
        if (!self)
            return nullptr;
        CAutoLock lock(&self->m_csChannels);
        auto it = self->m_channels.find(channelId);
        return it == self->m_channels.end() ? nullptr : fn(*it->second);
    }

    // Observation for tests.
    std::size_t GetServerSessionCount();
    std::size_t GetClientCount();

private:
    template <class Pred>
    CWBSession* TakeServer(Pred pred);
    // fn on the UDP server session of that id, under the server lock.
    template <class Fn>
    void WithServerUDP(std::uint32_t id, std::uint32_t ip, std::uint16_t port, Fn fn);
    template <class Fn>
    void WithClient(std::uint32_t id, Fn fn);
    void OnConnect(std::uint32_t clientId, std::uint32_t channelId, std::uint32_t ip, std::uint16_t port);
    static void Free(CWBSession* session);

    CCritSec m_csChannels;
    std::map<std::uint32_t, CWBChannel*> m_channels;  // under m_csChannels
    CCritSec m_csClients;
    std::map<std::uint32_t, CWBClientUDP*> m_clients;  // under m_csClients
    CCritSec m_csServers;
    std::map<std::uint32_t, CWBSession*> m_servers;  // owned, under m_csServers
};
