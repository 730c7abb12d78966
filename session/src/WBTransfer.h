#pragma once
// CWBTransfer: the invited side's session client from its whiteboard
// channel to the inviter's board. It tries the direct way first (the peer's
// local relay over TCP, then over UDP), then tells the inviter (OnDirectFailed:
// wb_ack) and waits for the relay the inviter announces (SetPeerAddress:
// wb_sdp), which it joins from the relays of its own receiving ring.
//
// Walk in relay mode: in the automatic mode and through a proxy a failure
// after UDP tries TCP on the same relay, a failure after TCP moves on to the
// next own relay over UDP; a forced transport moves on after every failure.
// A client the factory could not make counts as a failure at the next
// check. An announced relay equal to the one held (the same three addresses
// in any order and the same port) changes nothing; in direct mode it is only
// stored and joined once the direct way has failed.
//
// Threads: everything on the window thread but OnWBSessionConnected, which
// comes on the transport's threads and hands on through OnPeerConnected.
#include <atomic>
#include <cstdint>

#include "WBClientFactory.h"

class CWBTransfer : public IWBSessionClientNotify {
public:
    explicit CWBTransfer(IWBClientFactory& clients) : m_clients(clients) {}
    ~CWBTransfer() override;
    CWBTransfer(const CWBTransfer&) = delete;
    CWBTransfer& operator=(const CWBTransfer&) = delete;

    void OnWBSessionConnected(std::uint32_t ip) override;
    // False without a channel id or a peer; nothing is tried then.
    bool Open(std::uint32_t channelId, std::uint32_t peerUid);
    void Close() { Disconnect(); }
    // Once a second.
    void CheckReconnect();
    void SetPeerAddress(const tagMCU_ITEM& mcu);

    bool IsDirectMode() const { return m_directMode; }
    bool UsesTcp() const { return m_useTcp; }
    bool HasClient() const { return m_client != nullptr; }
    const tagMCU_ITEM& GetPeerAddress() const { return m_peerRelay; }

protected:
    virtual int GetFirstRelay(tagMCU_ITEM& mcu) = 0;
    virtual int GetNextRelay(int index, tagMCU_ITEM& mcu) = 0;
    virtual tagAVProxy GetProxy() = 0;
    virtual int GetTransMode() = 0;
    virtual void OnDirectFailed() = 0;
    // The transport's thread.
    virtual void OnPeerConnected(std::uint32_t ip) = 0;

private:
    bool Connect();
    void Disconnect();
    void Reconnect();

    IWBClientFactory& m_clients;
    IWBSessionClient* m_client = nullptr;
    std::uint32_t m_channelId = 0;
    std::uint32_t m_peerUid = 0;
    std::atomic<std::uint32_t> m_connectedIp{0};
    bool m_useTcp = true;
    bool m_directMode = true;
    // An attempt was made: no client counts as a failure.
    bool m_wanted = false;
    tagMCU_ITEM m_peerRelay;
    int m_relayIndex = -1;
    tagMCU_ITEM m_ownRelay;
};
