#pragma once
// The admission rule of every video send queue (a relay sink's, a UDP
// sender's, a TCP link's). A key frame arriving with more than 10 frames
// queued flushes them: the far end decodes from that key frame. With rare key
// frames that alone lets a slow path's queue grow without bound, so a queue
// that reaches 300 frames or 8 MiB is flushed as well; delta frames are then
// dropped until the next key frame, and one is asked for at once.
//
// Threads: the caller serialises Admit (the encoding thread, under the
// channel's lock).
#include <cstdint>

namespace kvmedia {

// A frame every video end carries: its header (key-frame flag, then the
// 16-bit counter a sender writes) and at least one byte of picture. Shorter
// ones are dropped unseen, before the header is read or written.
inline bool CarriesVideoFrame(const void* data, int len)
{
    return data && len > 3;
}

// A key frame is a frame whose header's first byte is non-zero.
inline bool IsKeyFrame(const void* data)
{
    return static_cast<const unsigned char*>(data)[0] != 0;
}

class CVideoQueueGuard {
public:
    static constexpr int kFlushAtKeyFrame = 10;
    static constexpr int kMaxFrames = 300;
    static constexpr std::uint64_t kMaxBytes = 8u << 20;

    struct Decision {
        bool flush = false;  // empty the queue first
        bool queue = true;   // then queue this frame
        bool askKeyFrame = false;
    };

    // queuedBytes: 0 where the queue does not know its bytes (a TCP link:
    // the frame count alone bounds it).
    Decision Admit(bool keyFrame, int queuedFrames, std::uint64_t queuedBytes, int len)
    {
        Decision d;
        if (keyFrame) {
            m_bWaitKeyFrame = false;
            d.flush = queuedFrames > kFlushAtKeyFrame;
            return d;
        }
        if (m_bWaitKeyFrame) {
            d.queue = false;
            return d;
        }
        if (queuedFrames >= kMaxFrames || queuedBytes + static_cast<std::uint64_t>(len) > kMaxBytes) {
            m_bWaitKeyFrame = true;
            d.flush = true;
            d.queue = false;
            d.askKeyFrame = true;
        }
        return d;
    }

private:
    bool m_bWaitKeyFrame = false;
};

}  // namespace kvmedia
