#pragma once
// The speaker side of the engine: one playout stream while at least one
// player channel is registered. Each pass mixes 20 ms of every channel that
// has it ready, saturating to -32767 .. 32767, and gives the mix to the
// echo processor as the far-end reference.
//
// Threads: AddPlayer and RemovePlayer on any caller thread; OnPlayoutRequest
// on the stream's thread. The manager's lock covers the player map and the
// whole mixing pass (lock order: manager, channel, the channel's FIFO);
// streams are opened and closed outside it.
#include "audioctrl/AudioBackend.h"
#include "MediaSync.h"

#include <map>
#include <mutex>

class CAudioPlayerChannel;
class CEchoProcessor;

class CAudioPlayoutMgr : public IAudioPlayoutSource {
public:
    // Largest piece mixed at once; longer requests go in pieces.
    static constexpr int kBlockBytes = 8192;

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

    CEchoProcessor& m_processor;
    std::mutex m_streamMutex;  // opening and closing, before m_lock
    IAudioStream* m_stream = nullptr;
    CMediaLock m_lock;
    std::map<CAudioPlayerChannel*, CAudioPlayerChannel*> m_players;
    short m_piece[kBlockBytes / 2];
};
