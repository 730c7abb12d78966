/*
 * Keeps a receiver alive for each of a call's two streams and feeds what arrives to the players.
 * Audio and video run independently, each with its own receiver, wanted flag and path. Open starts
 * both; after that CheckReconnect has to be called repeatedly, since it is what notices a broken
 * or failed receiver, releases it and calls the virtual restart, which picks the next route and
 * starts again. Received packets go the other way, from the receivers' callbacks into the counters
 * and the player.
 */
#include "AVRPlayer.h"

#include "RelayWalk.h"

// --- CAVRPeer ---

bool CAVRPeer::Open(std::uint32_t audioId, std::uint32_t videoId, std::uint32_t peerUid)
{
    // Stored before the check, because CAVRPlayer::Open carries on after a false result and its
    // relay receivers need the ids.
    m_audioId = audioId;
    m_videoId = videoId;
    m_peerUid = peerUid;
    if ((audioId == 0 && videoId == 0) || peerUid == 0)
        return false;
    // The results are not needed here: a failed creation sets the wanted flag, and CheckReconnect
    // takes it from there.
    StartAudio();
    StartVideo();
    return true;
}

void CAVRPeer::Close()
{
    StopAudio();
    StopVideo();
}

bool CAVRPeer::StartDirectAudio()
{
    if (!m_audio) {
        m_audio = m_factory.CreateAudioReceiverP2P(*this, m_audioId, m_peerUid);
        // An existing receiver is left alone; a null from the factory is remembered as a start
        // still owed.
        m_audioWanted = m_audio == nullptr;
        if (m_audio)
            m_audio->Enable(m_recvAudio);
    }
    return m_audio != nullptr;
}

bool CAVRPeer::StartDirectVideo()
{
    if (!m_video) {
        IVideoReceiver* receiver = m_factory.CreateVideoReceiverP2P(*this, m_videoId, m_peerUid);
        m_videoWanted = receiver == nullptr;
        // Switched on or off before m_video publishes it to other readers.
        if (receiver)
            receiver->Enable(m_recvVideo);
        m_video = receiver;
    }
    return m_video != nullptr;
}

bool CAVRPeer::StartAudio()
{
    return StartDirectAudio();
}

bool CAVRPeer::StartVideo()
{
    return StartDirectVideo();
}

void CAVRPeer::StopAudio()
{
    if (m_audio)
        m_audio->ReleaseConnections();
    m_audio = nullptr;
    // Without this a stopped stream would be started again by the next CheckReconnect.
    m_audioWanted = false;
    m_audioConnected = 0;
}

void CAVRPeer::StopVideo()
{
    // The pointer is taken out before the release, so a later load of m_video finds null rather
    // than a released receiver.
    if (IVideoReceiver* receiver = m_video.exchange(nullptr))
        receiver->ReleaseConnections();
    m_videoWanted = false;
    m_videoConnected = 0;
}

void CAVRPeer::CheckReconnect()
{
    // With a receiver, its own state decides; without one, only a failed creation counts. A stream
    // that was stopped, or waits for its relay, is left alone.
    if (m_audio ? m_audio->IsDisconnected() : m_audioWanted) {
        // Released here directly instead of through StopAudio, because CAVRPlayer's override
        // clears useTCP, and Fallback still needs to know which transport has just failed.
        if (m_audio)
            m_audio->ReleaseConnections();
        m_audio = nullptr;
        m_audioWanted = false;
        m_audioConnected = 0;
        RestartAudio();
    }
    IVideoReceiver* video = m_video;
    if (video ? video->IsDisconnected() : m_videoWanted) {
        if (IVideoReceiver* receiver = m_video.exchange(nullptr))
            receiver->ReleaseConnections();
        m_videoWanted = false;
        m_videoConnected = 0;
        RestartVideo();
    }
}

void CAVRPeer::SetRecvVideo(bool on)
{
    // Kept even without a receiver, since each start applies it to the new one.
    m_recvVideo = on;
    if (IVideoReceiver* receiver = m_video)
        receiver->Enable(on);
}

void CAVRPeer::SetRecvAudio(bool on)
{
    m_recvAudio = on;
    if (m_audio)
        m_audio->Enable(on);
}

// --- CAVRPlayer ---

bool CAVRPlayer::Open(std::uint32_t audioId, std::uint32_t videoId, std::uint32_t peerUid, std::uint32_t localUid)
{
    if (audioId == 0 && videoId == 0)
        return false;
    // With peerUid 0 the base refuses and both paths leave direct mode, yet the call still opens:
    // the streams then wait for SetAudioMCU and SetVideoMCU to name a relay.
    const bool ok = CAVRPeer::Open(audioId, videoId, peerUid);
    m_audioPath.direct = ok;
    m_videoPath.direct = ok;
    m_localUid = localUid;
    m_audioPath.ringIndex = GetFirstMCU(m_audioPath.ring);
    m_videoPath.ringIndex = GetFirstMCU(m_videoPath.ring);
    return true;
}

bool CAVRPlayer::UseTCP(tagPath& path, int mode, tagAVProxy& proxy)
{
    // Filled in for the caller in either case. A proxy forces TCP without touching path.useTCP, so
    // the walk's own choice is not overwritten.
    proxy = GetProxy();
    if (proxy.type != 0)
        return true;
    ApplyTransMode(path.useTCP, mode);
    return path.useTCP;
}

bool CAVRPlayer::StartAudio()
{
    if (m_audioPath.direct)
        return StartDirectAudio();
    // An unknown sender relay is no failure: the wanted flag stays clear, so the walk does not use
    // up ring entries while waiting, and SetAudioMCU makes the start later.
    if (m_audio || IsEmptyMCU(m_audioPath.sender))
        return m_audio != nullptr;
    tagAVProxy proxy;
    if (UseTCP(m_audioPath, GetAudioTransMode(), proxy))
        m_audio =
            m_factory.CreateAudioReceiverTCP(*this, m_audioId, m_audioPath.sender, m_audioPath.ring, m_localUid, proxy);
    else
        m_audio = m_factory.CreateAudioReceiverUDP(*this, m_audioId, m_audioPath.sender, m_audioPath.ring, m_localUid);
    m_audioWanted = m_audio == nullptr;
    if (m_audio)
        m_audio->Enable(m_recvAudio);
    return m_audio != nullptr;
}

bool CAVRPlayer::StartVideo()
{
    if (m_videoPath.direct)
        return StartDirectVideo();
    if (m_video || IsEmptyMCU(m_videoPath.sender))
        return m_video != nullptr;
    tagAVProxy proxy;
    IVideoReceiver* receiver =
        UseTCP(m_videoPath, GetVideoTransMode(), proxy)
            ? m_factory.CreateVideoReceiverTCP(*this, m_videoId, m_videoPath.sender, m_videoPath.ring, m_localUid,
                                               proxy)
            : m_factory.CreateVideoReceiverUDP(*this, m_videoId, m_videoPath.sender, m_videoPath.ring, m_localUid);
    m_videoWanted = receiver == nullptr;
    if (receiver)
        receiver->Enable(m_recvVideo);
    m_video = receiver;
    return receiver != nullptr;
}

void CAVRPlayer::StopAudio()
{
    // The next relay start chooses its transport afresh, while the ring entry reached so far is
    // kept.
    m_audioPath.useTCP = false;
    CAVRPeer::StopAudio();
}

void CAVRPlayer::StopVideo()
{
    m_videoPath.useTCP = false;
    CAVRPeer::StopVideo();
}

void CAVRPlayer::Fallback(tagPath& path, int mode)
{
    // The first failure only gives up the direct link, so the relay walk begins at the ring entry
    // Open fetched. Later failures ask StepRelayWalk, and the ring moves on only when it returns
    // true.
    if (path.direct) {
        path.direct = false;
        path.useTCP = false;
    } else if (StepRelayWalk(path.useTCP, mode, GetProxy().type)) {
        path.ringIndex = GetNextMCU(path.ringIndex, path.ring);
    }
}

void CAVRPlayer::RestartAudio()
{
    Fallback(m_audioPath, GetAudioTransMode());
    StartAudio();
}

void CAVRPlayer::RestartVideo()
{
    Fallback(m_videoPath, GetVideoTransMode());
    StartVideo();
}

void CAVRPlayer::SetAudioMCU(std::uint32_t, const tagMCU_ITEM& mcu)
{
    // A repeated announcement of the same relay must not tear down a working receiver.
    if (IsEmptyMCU(mcu) || mcu.port == 0 || SameRelay(m_audioPath.sender, mcu))
        return;
    m_audioPath.sender = mcu;
    // While the direct link is in use the relay is just remembered for a later Fallback. Otherwise
    // the stop has to come first, as StartAudio returns early when a receiver exists.
    if (!m_audioPath.direct) {
        StopAudio();
        StartAudio();
    }
}

void CAVRPlayer::SetVideoMCU(std::uint32_t, const tagMCU_ITEM& mcu)
{
    if (IsEmptyMCU(mcu) || mcu.port == 0 || SameRelay(m_videoPath.sender, mcu))
        return;
    m_videoPath.sender = mcu;
    if (!m_videoPath.direct) {
        StopVideo();
        StartVideo();
    }
}

// --- CAVRWnd ---

std::uint32_t CAVRWnd::Lost(std::uint16_t last, std::uint16_t next)
{
    // Going from 10 to 14 gives 3 lost; from 65535 to 0 gives none. A last value of 0 means no
    // packet yet, so 0 to 5 gives none either.
    if (last == 0 || next <= last)
        return 0;
    return static_cast<std::uint16_t>(next - last - 1);
}

bool CAVRWnd::Open(wxWindow* videoWnd, std::uint32_t audioId, std::uint32_t videoId, std::uint32_t peerUid,
                   std::uint32_t localUid)
{
    // Made before the receivers start, as frames arriving without a manager are not shown.
    if (!m_playMgr)
        m_playMgr = m_factory.CreateVideoPlayMgr(*this, videoWnd);
    if (!m_playMgr)
        return false;
    return CAVRPlayer::Open(audioId, videoId, peerUid, localUid);
}

void CAVRWnd::Close()
{
    CAVRPlayer::Close();
    if (IVoicePlayerChannel* player = m_voicePlayer.exchange(nullptr))
        player->Release();
    if (IAudioPlayerChannel* player = m_audioPlayer.exchange(nullptr))
        player->Release();
    if (IVideoPlayMgr* manager = m_playMgr.exchange(nullptr))
        manager->Release();
}

void CAVRWnd::ClearCounts()
{
    // A last sequence of 0 keeps the first packet of the new receiver from counting as a gap. A
    // restart of either stream clears the counts of both.
    m_audioLastSeq = 0;
    m_audioLost = 0;
    m_videoLastSeq = 0;
    m_videoLost = 0;
}

void CAVRWnd::RestartAudio()
{
    ClearCounts();
    CAVRPlayer::RestartAudio();
}

void CAVRWnd::RestartVideo()
{
    ClearCounts();
    CAVRPlayer::RestartVideo();
}

void CAVRWnd::OnAudioReceiverData(char* data, int len)
{
    // The shortest usable packet has two sequence bytes and the trailer.
    if (!data || len <= 2)
        return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    const std::uint8_t engine = bytes[len - 1];
    if (engine == kAudioPacketTrailer) {
        // If creation gives null, the next packet tries again.
        if (!m_audioPlayer)
            m_audioPlayer = m_factory.CreateAudioPlayerChannel(*this);
        if (IAudioPlayerChannel* player = m_audioPlayer)
            player->PlayAudioPacket(data, len);
    } else if (engine == kVoicePacketTrailer) {
        if (!m_voicePlayer) {
            IVoicePlayerChannel* player = m_factory.CreateVoicePlayerChannel();
            m_voicePlayer = player;
            // Published first, so that a change made meanwhile is not lost:
            // later changes reach the player through m_voicePlayer.
            if (player) {
                player->SetGain(m_playGain);
                player->SetMute(m_playMute);
            }
        }
        if (IVoicePlayerChannel* player = m_voicePlayer)
            player->PlayPacket(data, len);
    } else {
        // A packet for neither engine counts towards the bit rate only; its first bytes are not
        // taken as a sequence.
        m_audioBitrate.OnDeliver(len);
        return;
    }
    // Both engines' packets begin with the audio head and its sequence.
    const auto sequence = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    // High byte first: 0x01 0x02 is 258, which after 255 adds 2 lost packets.
    m_audioLost += Lost(m_audioLastSeq, sequence);
    m_audioLastSeq = sequence;
    m_audioBitrate.OnDeliver(len);
}

void CAVRWnd::OnVideoReceiverData(char* data, int len)
{
    // The sequence sits in bytes 1 and 2 here, one further on than in audio, and at least one byte
    // must follow it.
    if (!data || len <= 3)
        return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    const auto sequence = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
    m_videoBitrate.OnDeliver(len);
    m_videoLost += Lost(m_videoLastSeq, sequence);
    m_videoLastSeq = sequence;
    if (IVideoPlayMgr* manager = m_playMgr) {
        manager->PlayVideoFrame(bytes, static_cast<std::uint32_t>(len));
        ++m_videoFrames;
    }
}

void CAVRWnd::SetPlayGain(float gain)
{
    // Stored before the player is loaded, the reverse of OnAudioReceiverData, which publishes the
    // player and then reads the gain. Whichever way the two threads interleave, at least one of
    // them hands the new value to the player.
    m_playGain = gain;
    if (IVoicePlayerChannel* player = m_voicePlayer)
        player->SetGain(gain);
}

void CAVRWnd::SetPlayMute(bool mute)
{
    // The same order as for the gain, for the same reason.
    m_playMute = mute;
    if (IVoicePlayerChannel* player = m_voicePlayer)
        player->SetMute(mute);
}

void CAVRWnd::SetVideoPosition(int x, int y, int w, int h)
{
    if (IVideoPlayMgr* manager = m_playMgr)
        manager->SetVideoPosition(x, y, w, h);
}

bool CAVRWnd::SaveSnapshot(const std::wstring& path)
{
    // Loaded once, so the test and the call use the same pointer; false before Open and after
    // Close.
    IVideoPlayMgr* manager = m_playMgr;
    return manager && manager->SaveSnapshot(path);
}

void CAVRWnd::SetOSDText(wxWindow* window, const std::wstring& text)
{
    if (IVideoPlayMgr* manager = m_playMgr)
        manager->SetOSDText(window, text);
}

void CAVRWnd::ClearOSDText()
{
    if (IVideoPlayMgr* manager = m_playMgr)
        manager->ClearOSDText();
}

void CAVRWnd::RequestKeyFrame()
{
    // Goes to whichever receiver is current, direct or relay, and is dropped when there is none.
    if (IVideoReceiver* receiver = m_video)
        receiver->RequestKeyFrame();
}
