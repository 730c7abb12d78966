/*
 * Opens a whiteboard call's session clients through the media transport's own create functions,
 * turning the relay and proxy structures into the separate address, port and string arguments
 * those take. The shared object holds no state, so one instance serves the callers of
 * WBClientFactory(). A null client is passed on as it is, and the caller has to test for it.
 */
#include "WBClientFactory.h"

namespace {

class CLibraryWBClients final : public IWBClientFactory {
public:
    IWBSessionClient* CreateP2P(IWBSessionClientNotify& notify, std::uint32_t channelId, std::uint32_t peerUid) override
    {
        return CreateWBSessionClientP2P(notify, channelId, peerUid);
    }
    IWBSessionClient* CreateP2PTCP(IWBSessionClientNotify& notify, std::uint32_t channelId,
                                   std::uint32_t peerUid) override
    {
        return CreateWBSessionClientP2PTCP(notify, channelId, peerUid);
    }
    IWBSessionClient* CreateUDP(IWBSessionClientNotify& notify, std::uint32_t channelId, const tagMCU_ITEM& board,
                                const tagMCU_ITEM& own) override
    {
        return CreateWBSessionClientUDP(notify, channelId, board.ip0, board.ip1, board.ip2, board.port, own.ip0,
                                        own.ip1, own.ip2, own.port, false);
    }
    IWBSessionClient* CreateTCP(IWBSessionClientNotify& notify, std::uint32_t channelId, const tagMCU_ITEM& board,
                                const tagMCU_ITEM& own, const tagAVProxy& proxy) override
    {
        // The c_str() pointers last no longer than proxy does. A default tagAVProxy arrives here
        // when plain TCP is wanted.
        return CreateWBSessionClientTCP(notify, channelId, board.ip0, board.ip1, board.ip2, board.port, own.ip0,
                                        own.ip1, own.ip2, own.port, proxy.type, proxy.host.c_str(), proxy.port,
                                        proxy.user.c_str(), proxy.password.c_str());
    }
};

}  // namespace

IWBClientFactory& WBClientFactory()
{
    static CLibraryWBClients clients;
    return clients;
}
