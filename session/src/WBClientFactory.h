#pragma once
// The factories a whiteboard call opens its session clients with: the media
// transport's own (WBClientFactory()), or a test's, which records the order
// of attempts and hands out clients of its choosing.
//
// Threads: the window thread, as the transport's factories.
#include <cstdint>

#include "AVMediaFactory.h"
#include "media/IWBSessionClient.h"

class IWBClientFactory {
public:
    // Straight to the peer's local relay.
    virtual IWBSessionClient* CreateP2P(IWBSessionClientNotify& notify, std::uint32_t channelId,
                                        std::uint32_t peerUid) = 0;
    virtual IWBSessionClient* CreateP2PTCP(IWBSessionClientNotify& notify, std::uint32_t channelId,
                                           std::uint32_t peerUid) = 0;
    // Through the relay where the board lives (board), joined from the
    // relay this side uses (own; zeros for none).
    virtual IWBSessionClient* CreateUDP(IWBSessionClientNotify& notify, std::uint32_t channelId,
                                        const tagMCU_ITEM& board, const tagMCU_ITEM& own) = 0;
    virtual IWBSessionClient* CreateTCP(IWBSessionClientNotify& notify, std::uint32_t channelId,
                                        const tagMCU_ITEM& board, const tagMCU_ITEM& own, const tagAVProxy& proxy) = 0;

protected:
    ~IWBClientFactory() = default;
};

IWBClientFactory& WBClientFactory();
