#pragma once
// The card as a whole: whether it is initialised, its settings, the
// callbacks registered and the open channels by handle.
//
// Threads: any; the card's lock is never held while a channel's thread is
// waited for, nor during a callback.
#include <map>
#include <memory>
#include <mutex>

#include "CardDspChannel.h"
#include "capturecard/CardConfig.h"
#include "capturecard/CardSource.h"

class CCardDsp {
public:
    static CCardDsp& Instance();

    int Init();
    int DeInit();
    int TotalChannels();
    int RegisterImageStream(ImageStreamCallback callback, void* context);
    int RegisterStreamDirectRead(StreamDirectReadCallback callback, void* context);
    int Open(int channel);
    int Close(int handle);
    std::shared_ptr<CCardDspChannel> Find(int handle);
    bool State(int channel, CardChannelState& state);
    void SetSourceFactory(CardSourceFactory factory);

private:
    CardCallbacks Callbacks();

    std::mutex m_lock;
    bool m_initialised = false;
    CardConfig m_config;
    CardCallbacks m_callbacks;
    CardSourceFactory m_factory;
    std::map<int, std::shared_ptr<CCardDspChannel>> m_channels;
    int m_nextHandle = 1;
};
