/*
 * Mixes the registered players into the one playout stream and passes the result on to the echo
 * processor. Adding the first player opens the stream, and removing the last closes it.
 * m_streamMutex puts these changes in sequence, while m_lock guards the map and the stream pointer
 * against the playout thread.
 */
#include "AudioPlayoutMgr.h"

#include "AudioDevices.h"
#include "AudioPlayerChannel.h"
#include "EchoProcessor.h"

#include <algorithm>
#include <cstring>

CAudioPlayoutMgr::CAudioPlayoutMgr(CEchoProcessor& processor) : m_processor(processor) {}

CAudioPlayoutMgr::~CAudioPlayoutMgr()
{
    std::lock_guard<std::mutex> guard(m_streamMutex);
    IAudioStream* stream = nullptr;
    {
        CMediaAutoLock lock(&m_lock);
        stream = m_stream;
        m_stream = nullptr;
        m_players.clear();
    }
    // Deleted without m_lock, since the stream's thread may be waiting for that lock in
    // OnPlayoutRequest, and closing could then wait for the thread in turn.
    delete stream;
}

void CAudioPlayoutMgr::AddPlayer(CAudioPlayerChannel* player)
{
    std::lock_guard<std::mutex> guard(m_streamMutex);
    {
        CMediaAutoLock lock(&m_lock);
        // Registered before the stream opens, so the first request already finds the player.
        m_players[player] = player;
        if (m_stream)
            return;
    }
    {
        // A new stream's first pass follows no other.
        CMediaAutoLock lock(&m_lock);
        m_passed = false;
    }
    // m_streamMutex is still held, so a second AddPlayer cannot open another stream meanwhile.
    IAudioStream* stream = CurrentAudioBackend().OpenPlayout(16000, 1, *this);
    if (!stream)
        return;
    CMediaAutoLock lock(&m_lock);
    m_stream = stream;
}

void CAudioPlayoutMgr::RemovePlayer(CAudioPlayerChannel* player)
{
    std::lock_guard<std::mutex> guard(m_streamMutex);
    IAudioStream* stream = nullptr;
    {
        CMediaAutoLock lock(&m_lock);
        m_players.erase(player);
        if (m_players.empty()) {
            stream = m_stream;
            m_stream = nullptr;
        }
    }
    delete stream;
}

bool CAudioPlayoutMgr::IsPlaying()
{
    CMediaAutoLock lock(&m_lock);
    return m_stream != nullptr;
}

void CAudioPlayoutMgr::MixPiece(short* out, int bytes)
{
    const int samples = bytes / 2;
    for (auto& entry : m_players) {
        // A player without a full piece adds nothing to this one.
        if (entry.second->PullPcm(m_piece, bytes) != bytes)
            continue;
        for (int i = 0; i < samples; ++i) {
            // Clamped after each player: 30000 + 10000 gives 32767, and a third player's -5000
            // then makes 27767.
            const int sum = out[i] + m_piece[i];
            out[i] = static_cast<short>(std::clamp(sum, -32767, 32767));
        }
    }
}

bool CAudioPlayoutMgr::Stalled(int bytes)
{
    const std::int64_t now = m_clock.NowMs();
    // After a 640-byte pass, which lasts 20 ms, a gap of 219 ms leaves 199 and is no stall; 220 ms
    // leaves 200 and is one.
    const bool stalled = m_passed && now - m_lastPassMs - m_lastPassSoundMs >= kStallMs;
    m_passed = true;
    m_lastPassMs = now;
    // 16000 samples of 2 bytes a second make 32 bytes per millisecond.
    m_lastPassSoundMs = bytes / 32;
    return stalled;
}

void CAudioPlayoutMgr::OnPlayoutRequest(short* pcm, int bytes)
{
    if (bytes <= 0)
        return;
    // The pieces are added onto this silence, which is also what plays when no player delivers.
    std::memset(pcm, 0, static_cast<std::size_t>(bytes));
    {
        CMediaAutoLock lock(&m_lock);
        if (Stalled(bytes)) {
            for (auto& entry : m_players)
                entry.second->OnPlayoutStalled();
        }
        for (int at = 0; at < bytes; at += kFrameBytes) {
            // A request of 1000 bytes is mixed as 640 and then 360; the mask keeps an odd end from
            // splitting a sample.
            const int length = std::min(kFrameBytes, bytes - at) & ~1;
            if (length > 0)
                MixPiece(pcm + at / 2, length);
        }
    }
    // Done after m_lock is released; the reference is the finished mix, silence included.
    m_processor.AddReference(pcm, bytes);
}
