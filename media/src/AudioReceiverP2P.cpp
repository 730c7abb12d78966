/*
 * Opens an audio receiver towards a peer through the local relay and the peer-to-peer manager.
 * Connect prepares the link state, enters the receiver in the relay and then asks the manager for
 * a path to the peer.
 */
#include "AudioReceiverP2P.h"

#include <new>

#include "media/LocalMCUAudio.h"
#include "media/MTP2P.h"

using namespace kvmedia;

CAudioReceiverP2P::CAudioReceiverP2P(IAudioReceiverNotify& notify, std::uint32_t channelId, std::uint32_t peerUserId)
    : CAudioReceiverUDP(notify, channelId, peerUserId)
{
}

bool CAudioReceiverP2P::Connect(const std::string& vud)
{
    CLocalMCUAudio* relay = CLocalMCUAudio::Instance();
    CMTP2P* p2p = CMTP2P::Instance();
    if (!relay || !p2p)
        return false;
    // The link must exist before the relay knows this receiver, because the relay may dispatch to
    // it from then on.
    m_link = std::make_unique<CUdpReceiverLink>(kCodes, GetAudioReceiverID(), m_channelId, m_userId);
    m_link->SetState(m_bEnable.load());
    relay->AddAudioReceiver(this);
    p2p->StartLink(m_userId, vud);
    return true;
}

KVLIBMC_API IAudioReceiver* CreateAudioReceiverP2P(IAudioReceiverNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t peerUserId, const std::string& vud)
{
    auto* receiver = new (std::nothrow) CAudioReceiverP2P(notify, channelId, peerUserId);
    if (!receiver)
        return nullptr;
    if (!receiver->Connect(vud)) {
        // Connect fails only before the link is made and the relay entry added, so neither exists
        // here.
        receiver->ReleaseConnections();
        return nullptr;
    }
    return receiver;
}
