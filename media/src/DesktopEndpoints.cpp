// The exported factories of the desktop senders and receivers.
#include "DesktopReceivers.h"
#include "DesktopSenders.h"
#include "media/IDesktopReceiver.h"
#include "media/IDesktopSender.h"
#include "media/LocalMCUDesktop.h"

using namespace kvmedia;

namespace {

// A receiver the relay's part built on the channel, started by start; null
// (and the receiver released) when it cannot start.
template <class Receiver, class Start>
IDesktopReceiver* Started(Receiver* receiver, Start start)
{
    // Building the receiver can already fail in the relay's part; start is not called then.
    if (!receiver)
        return nullptr;
    if (!start(*receiver)) {
        // The caller is about to get null and so has no handle to the receiver; the release has to
        // happen here.
        receiver->ReleaseConnections();
        return nullptr;
    }
    // Receiver stays the concrete type up to this point because start needs the connect call of
    // that transport; the return converts it to the interface.
    return receiver;
}

}  // namespace

// Takes the same steps as Started (build, connect, release on failure), written out because
// Started returns the receiver interface.
KVLIBMC_API IDesktopSender* CreateDesktopSenderUDP(IDesktopSenderNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t ip1, std::uint32_t ip2, std::uint32_t ip3,
                                                   std::uint16_t port)
{
    CDesktopSenderUDP* sender = CLocalMCUDesktop::CreateDesktopSenderUDP(notify, channelId);
    if (!sender)
        return nullptr;
    // A sender is handed out only once it is both built and connected. The three addresses share
    // the one port.
    if (!sender->Connect(ip1, ip2, ip3, port)) {
        sender->ReleaseConnections();
        return nullptr;
    }
    return sender;
}

KVLIBMC_API IDesktopSender* CreateDesktopSenderTCP(IDesktopSenderNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t ip1, std::uint32_t ip2, std::uint32_t ip3,
                                                   std::uint16_t port, int proxyType, const char* proxyHost,
                                                   std::uint16_t proxyPort, const char* proxyUser,
                                                   const char* proxyPassword)
{
    // A null here means there is nothing to connect and nothing to release.
    CDesktopSenderTCP* sender = CLocalMCUDesktop::CreateDesktopSenderTCP(notify, channelId);
    if (!sender)
        return nullptr;
    // The proxy settings are passed on as they came, so what proxyType or a null string means is
    // settled in Connect.
    if (!sender->Connect(ip1, ip2, ip3, port, proxyType, proxyHost, proxyPort, proxyUser, proxyPassword)) {
        sender->ReleaseConnections();
        return nullptr;
    }
    return sender;
}

KVLIBMC_API IDesktopReceiver* CreateDesktopReceiverUDP(IDesktopReceiverNotify& notify, std::uint32_t channelId,
                                                       std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                       std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                       std::uint32_t b3, std::uint16_t bPort, bool direct)
{
    // Capturing by reference is enough: Started runs the lambda before it returns, while the
    // parameters still exist.
    return Started(CLocalMCUDesktop::CreateDesktopReceiverUDP(notify, channelId), [&](CDesktopReceiverUDP& r) {
        // Each outer brace pair forms one relay set, three addresses with their common port. With
        // direct true the relay is chosen from the a set alone, as if the b set were empty; with
        // false both sets take part in the choice.
        return r.Connect({{a1, a2, a3}, aPort}, {{b1, b2, b3}, bPort}, direct);
    });
}

KVLIBMC_API IDesktopReceiver* CreateDesktopReceiverTCP(IDesktopReceiverNotify& notify, std::uint32_t channelId,
                                                       std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                       std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                       std::uint32_t b3, std::uint16_t bPort, int proxyType,
                                                       const char* proxyHost, std::uint16_t proxyPort,
                                                       const char* proxyUser, const char* proxyPassword)
{
    return Started(CLocalMCUDesktop::CreateDesktopReceiverTCP(notify, channelId), [&](CDesktopReceiverTCP& r) {
        // There is no direct flag on this transport, so both sets are handed over together with
        // the proxy settings.
        return r.Connect({{a1, a2, a3}, aPort}, {{b1, b2, b3}, bPort}, proxyType, proxyHost, proxyPort, proxyUser,
                         proxyPassword);
    });
}

KVLIBMC_API IDesktopReceiver* CreateDesktopReceiverP2P(IDesktopReceiverNotify& notify, std::uint32_t channelId,
                                                       std::uint32_t peerUserId)
{
    // The peer is named by its user id instead of relay addresses. A false from ConnectPeer makes
    // Started release the receiver and return null.
    return Started(CLocalMCUDesktop::CreateDesktopReceiverP2P(notify, channelId),
                   [&](CDesktopReceiverP2P& r) { return r.ConnectPeer(peerUserId); });
}

KVLIBMC_API IDesktopReceiver* CreateDesktopReceiverP2PTCP(IDesktopReceiverNotify& notify, std::uint32_t channelId,
                                                          std::uint32_t peerUserId)
{
    return Started(CLocalMCUDesktop::CreateDesktopReceiverP2PTCP(notify, channelId), [&](CDesktopReceiverP2PTCP& r) {
        // The result of ConnectPeer does not decide here, unlike in CreateDesktopReceiverP2P. The
        // lambda returns true, so Started hands out any receiver that was built, and null means
        // that building it failed.
        r.ConnectPeer(peerUserId);
        return true;
    });
}
