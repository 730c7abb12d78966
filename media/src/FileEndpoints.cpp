// The exported factories of the file senders and receivers.
#include "FileReceivers.h"
#include "FileSenders.h"
#include "media/IFileReceiver.h"
#include "media/IFileSender.h"
#include "media/LocalMCUFile.h"

using namespace kvmedia;

namespace {

// A receiver the relay's part built on the channel, started by start; null
// (and the receiver released) when it cannot start.
template <class Receiver, class Start>
IFileReceiver* Started(Receiver* receiver, Start start)
{
    // Null from the relay's part is passed straight on, and start is not called.
    if (!receiver)
        return nullptr;
    if (!start(*receiver)) {
        // Nobody else gets this pointer from here once null is returned, so the receiver is
        // released first.
        receiver->ReleaseConnections();
        return nullptr;
    }
    // Converts the concrete transport type, which start needed, to the interface the factories
    // return.
    return receiver;
}

}  // namespace

KVLIBMC_API IFileSender* CreateFileSenderUDP(IFileSenderNotify& notify, std::uint32_t channelId, std::uint32_t ip1,
                                             std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port)
{
    // The relay's part looks after building the sender on the channel with this id; connecting it
    // is left to this function.
    CFileSenderUDP* sender = CLocalMCUFile::CreateFileSenderUDP(notify, channelId);
    if (!sender)
        return nullptr;
    // All three addresses go with the same port. If Connect fails, the sender is released and the
    // caller sees only null.
    if (!sender->Connect(ip1, ip2, ip3, port)) {
        sender->ReleaseConnections();
        return nullptr;
    }
    return sender;
}

KVLIBMC_API IFileSender* CreateFileSenderTCP(IFileSenderNotify& notify, std::uint32_t channelId, std::uint32_t ip1,
                                             std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port, int proxyType,
                                             const char* proxyHost, std::uint16_t proxyPort, const char* proxyUser,
                                             const char* proxyPassword)
{
    // Null ends the call before the connection and proxy settings are used.
    CFileSenderTCP* sender = CLocalMCUFile::CreateFileSenderTCP(notify, channelId);
    if (!sender)
        return nullptr;
    // This function does not look into the proxy values; Connect gets them unchanged and its
    // result alone decides whether the sender is handed out.
    if (!sender->Connect(ip1, ip2, ip3, port, proxyType, proxyHost, proxyPort, proxyUser, proxyPassword)) {
        sender->ReleaseConnections();
        return nullptr;
    }
    return sender;
}

KVLIBMC_API IFileReceiver* CreateFileReceiverUDP(IFileReceiverNotify& notify, std::uint32_t channelId, std::uint32_t a1,
                                                 std::uint32_t a2, std::uint32_t a3, std::uint16_t aPort,
                                                 std::uint32_t b1, std::uint32_t b2, std::uint32_t b3,
                                                 std::uint16_t bPort, bool direct)
{
    // The lambda runs inside Started, before this function returns, so its references to the
    // parameters stay valid.
    return Started(CLocalMCUFile::CreateFileReceiverUDP(notify, channelId), [&](CFileReceiverUDP& r) {
        // Builds two relay sets, a1 to a3 with aPort and b1 to b3 with bPort. When direct is true
        // the b set plays no part in the relay choice, even if its addresses are filled in.
        return r.Connect({{a1, a2, a3}, aPort}, {{b1, b2, b3}, bPort}, direct);
    });
}

KVLIBMC_API IFileReceiver* CreateFileReceiverTCP(IFileReceiverNotify& notify, std::uint32_t channelId, std::uint32_t a1,
                                                 std::uint32_t a2, std::uint32_t a3, std::uint16_t aPort,
                                                 std::uint32_t b1, std::uint32_t b2, std::uint32_t b3,
                                                 std::uint16_t bPort, int proxyType, const char* proxyHost,
                                                 std::uint16_t proxyPort, const char* proxyUser,
                                                 const char* proxyPassword)
{
    return Started(CLocalMCUFile::CreateFileReceiverTCP(notify, channelId), [&](CFileReceiverTCP& r) {
        // Both relay sets are always offered here, as this factory has no direct flag; the proxy
        // settings follow them.
        return r.Connect({{a1, a2, a3}, aPort}, {{b1, b2, b3}, bPort}, proxyType, proxyHost, proxyPort, proxyUser,
                         proxyPassword);
    });
}

KVLIBMC_API IFileReceiver* CreateFileReceiverP2P(IFileReceiverNotify& notify, std::uint32_t channelId,
                                                 std::uint32_t peerUserId)
{
    // No relay set is passed, only the peer's user id. If ConnectPeer returns false the receiver
    // is released and the caller gets null.
    return Started(CLocalMCUFile::CreateFileReceiverP2P(notify, channelId),
                   [&](CFileReceiverP2P& r) { return r.ConnectPeer(peerUserId); });
}

KVLIBMC_API IFileReceiver* CreateFileReceiverP2PTCP(IFileReceiverNotify& notify, std::uint32_t channelId,
                                                    std::uint32_t peerUserId)
{
    return Started(CLocalMCUFile::CreateFileReceiverP2PTCP(notify, channelId), [&](CFileReceiverP2PTCP& r) {
        // The outcome of ConnectPeer is not passed on: the lambda returns true, so Started never
        // takes its release path here. A caller that gets a receiver therefore cannot conclude
        // that the peer was reached.
        r.ConnectPeer(peerUserId);
        return true;
    });
}
