#pragma once
// The microphone side of the engine: one capture stream while at least one
// sink is registered. Each block is echo-processed once (when some sink
// wants it) and handed to every sink in turn.
//
// Threads: AddSink and RemoveSink on any caller thread; OnCapturedPcm on
// the stream's thread. The manager's lock covers the sink map, the
// processing of a block and its delivery, so a sink is never removed while
// it is being fed. Streams are opened and closed outside that lock (closing
// waits for the stream's thread, which may be waiting for the lock).
#include "audioctrl/AudioBackend.h"
#include "CaptureBlockSink.h"
#include "MediaSync.h"

#include <map>
#include <mutex>

class CEchoProcessor;

class CAudioCaptureMgr : public IAudioCaptureSink {
public:
    // Largest block processed in one piece; longer ones go in pieces.
    static constexpr int kBlockBytes = 8192;

    explicit CAudioCaptureMgr(CEchoProcessor& processor);
    virtual ~CAudioCaptureMgr();

    // Registers the sink; the first opens row `device` of the device list
    // (the default for -1 or a row that does not exist). False when no
    // stream could be opened; the sink then stays registered until
    // RemoveSink.
    bool AddSink(ICaptureBlockSink* sink, int device);
    // The last sink's removal closes the stream.
    void RemoveSink(ICaptureBlockSink* sink);
    bool IsCapturing();

    void OnCapturedPcm(const short* pcm, int bytes) override;

private:
    CEchoProcessor& m_processor;
    std::mutex m_streamMutex;  // opening and closing, before m_lock
    IAudioStream* m_stream = nullptr;
    CMediaLock m_lock;
    std::map<ICaptureBlockSink*, ICaptureBlockSink*> m_sinks;
    short m_block[kBlockBytes / 2];
};
