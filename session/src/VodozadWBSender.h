#pragma once
// CVodozadWBSender: the inviting side's session client from its whiteboard
// channel to a relay of the sending ring, where the invited side finds the
// board when the direct way fails. The relay it runs on is announced to the
// peer (wb_sdp) once the relay has answered.
//
// Walk of the ring: the first attempt is TCP on the first relay; in the
// automatic mode and through a proxy a failure after TCP moves on to the
// next relay over UDP and a failure after UDP tries TCP on the same relay;
// a forced transport moves on after every failure, so a dead relay is never
// tried for ever. A client the factory could not make counts as a failure at
// the next check, as a broken one does.
//
// Threads: Connect, Disconnect and CheckReconnect on the window thread.
// OnWBSessionConnected comes on the transport's threads; it stores the
// address and hands on through OnRelayConnected, on that thread too.
#include <atomic>
#include <cstdint>

#include "WBClientFactory.h"

class CVodozadWBSender : public IWBSessionClientNotify {
public:
    explicit CVodozadWBSender(IWBClientFactory& clients) : m_clients(clients) {}
    ~CVodozadWBSender() override;
    CVodozadWBSender(const CVodozadWBSender&) = delete;
    CVodozadWBSender& operator=(const CVodozadWBSender&) = delete;

    void OnWBSessionConnected(std::uint32_t ip) override;
    // False when the ring is empty or no client could be made.
    bool Connect();
    void Disconnect();
    // Once a second.
    void CheckReconnect();
    bool HasClient() const { return m_client != nullptr; }
    bool UsesTcp() const { return m_useTcp; }
    // The relay, once it has answered; zeros before.
    tagMCU_ITEM GetRelayAddress() const;

protected:
    virtual std::uint32_t GetSessionId() = 0;
    virtual int GetFirstRelay(tagMCU_ITEM& mcu) = 0;
    virtual int GetNextRelay(int index, tagMCU_ITEM& mcu) = 0;
    virtual tagAVProxy GetProxy() = 0;
    virtual int GetTransMode() = 0;
    // The transport's thread.
    virtual void OnRelayConnected(std::uint32_t ip) = 0;

private:
    IWBClientFactory& m_clients;
    IWBSessionClient* m_client = nullptr;
    int m_relayIndex = -1;
    tagMCU_ITEM m_relay;
    bool m_useTcp = true;
    // An attempt was made: no client counts as a failure.
    bool m_wanted = false;
    std::atomic<std::uint32_t> m_connectedIp{0};
};
