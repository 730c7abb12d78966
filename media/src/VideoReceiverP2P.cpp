/*
 * Opens a video receiver towards a peer user and leaves finding the path to the peer-to-peer
 * manager. After Connect, it behaves as the UDP receiver it inherits from.
 */
#include "VideoReceiverP2P.h"

#include <new>

#include "media/LocalMCUVideo.h"
#include "media/MTP2P.h"

using namespace kvmedia;

CVideoReceiverP2P::CVideoReceiverP2P(IVideoReceiverNotify& notify, std::uint32_t channelId, std::uint32_t peerUserId)
    : CVideoReceiverUDP(notify, channelId, peerUserId)
{
}

bool CVideoReceiverP2P::Connect(const std::string& vud)
{
    CLocalMCUVideo* relay = CLocalMCUVideo::Instance();
    CMTP2P* p2p = CMTP2P::Instance();
    if (!relay || !p2p || !CSCTPSession::Connect())
        return false;
    m_link = std::make_unique<CUdpReceiverLink>(kCodes, GetVideoReceiverID(), m_channelId, m_userId);
    m_link->SetState(m_bEnable.load());
    // The inherited handlers use m_link without a null check, so the link must exist before the
    // relay can deliver to this receiver.
    relay->AddVideoReceiver(this);
    p2p->StartLink(m_userId, vud);
    return true;
}

KVLIBMC_API IVideoReceiver* CreateVideoReceiverP2P(IVideoReceiverNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t peerUserId, const std::string& vud)
{
    auto* receiver = new (std::nothrow) CVideoReceiverP2P(notify, channelId, peerUserId);
    if (!receiver)
        return nullptr;
    if (!receiver->Connect(vud)) {
        // Copes with a missing link and deletes the receiver, so the pointer is dead afterwards.
        receiver->ReleaseConnections();
        return nullptr;
    }
    return receiver;
}
