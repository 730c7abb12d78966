#pragma once
// The speaker side of the engine: one playout stream while at least one
// player channel is registered. Each pass mixes 20 ms of every channel that
// has it ready, saturating to -32767 .. 32767, and gives the mix to the
// echo processor as the far-end reference.
//
// A sound system may ask for more or less than 20 ms at a time: the
// request is mixed 20 ms at a time, so that every player's jitter buffer
// steps once per 20 ms of sound whatever the request size. A pass that
// comes far later than the sound of the pass before lasted found the
// playout standing still (a sound server starting a stream, an underrun):
// the players then drop what piled up meanwhile instead of playing it late.
//
// Threads: AddPlayer and RemovePlayer on any caller thread; OnPlayoutRequest
// on the stream's thread. The manager's lock covers the player map and the
// whole mixing pass (lock order: manager, channel, the channel's FIFO);
// streams are opened and closed outside it.
#include "audioctrl/AudioBackend.h"
#include "MediaClock.h"
#include "MediaSync.h"

#include <cstdint>
#include <map>
#include <mutex>

class CAudioPlayerChannel;
class CEchoProcessor;

class CAudioPlayoutMgr : public IAudioPlayoutSource {
public:
    // The piece mixed at once: one 20 ms frame.
    static constexpr int kFrameBytes = 640;
    // Lateness of a pass beyond the sound of the one before that counts as
    // the playout having stood still (ten frames; a loaded machine delays
    // a pass by a few).
    static constexpr std::int64_t kStallMs = 200;

    explicit CAudioPlayoutMgr(CEchoProcessor& processor);
    virtual ~CAudioPlayoutMgr();

    // The first player opens the stream; when that fails the player stays
    // registered and silent until a later AddPlayer opens one.
    void AddPlayer(CAudioPlayerChannel* player);
    // The last player's removal closes the stream.
    void RemovePlayer(CAudioPlayerChannel* player);
    bool IsPlaying();

    void OnPlayoutRequest(short* pcm, int bytes) override;

private:
    void MixPiece(short* out, int bytes);
    // Whether the playout stood still before this pass (playout thread).
    bool Stalled(int bytes);

    CEchoProcessor& m_processor;
    CMediaClock m_clock;
    std::mutex m_streamMutex;  // opening and closing, before m_lock
    IAudioStream* m_stream = nullptr;
    CMediaLock m_lock;
    std::map<CAudioPlayerChannel*, CAudioPlayerChannel*> m_players;
    short m_piece[kFrameBytes / 2];
    // The last pass of the current stream: when, and how long its sound.
    bool m_passed = false;
    std::int64_t m_lastPassMs = 0;
    std::int64_t m_lastPassSoundMs = 0;
};
