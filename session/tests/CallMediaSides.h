/*
 * Lets a test run real capture, sending and receiving while it decides which relays and transport
 * are used. The sender and the receiver answer the channel classes' questions about relays, proxy
 * and mode from their own public fields, and both draw on a media factory that passes most
 * requests to the library. A test fills the fields first, then starts the sender and opens the
 * receiver with the sender's audio channel id. Each side has its own ring, so the two can reach
 * one relay through different ports.
 */
#pragma once
// The two sides of a call's media in one process, for the tests and the
// benchmark: a send channel and a receive channel over the libraries' own
// media (the video player excepted, which needs a window), each with a ring
// of relays and the transport the test sets (forced UDP at first).
#include <string>
#include <vector>

#include "AVChannel.h"
#include "AVRPlayer.h"
#include "FakeMediaFactory.h"
#include "nettest/LoopbackPort.h"

namespace calltest {

// The libraries' own media but the video player, which needs a window.
class CMediaWithoutScreen : public CFakeMediaFactory {
public:
    // Like the other overrides here, it hands its arguments on unchanged and returns the library's
    // own object. What is not overridden stays with the fake factory.
    IAudioSender* CreateAudioSenderUDP(IAudioSenderNotify& n, std::uint32_t c, const tagMCU_ITEM& m) override
    {
        return AVMediaFactory().CreateAudioSenderUDP(n, c, m);
    }
    IAudioSender* CreateAudioSenderTCP(IAudioSenderNotify& n, std::uint32_t c, const tagMCU_ITEM& m,
                                       const tagAVProxy& p) override
    {
        return AVMediaFactory().CreateAudioSenderTCP(n, c, m, p);
    }
    IAudioReceiver* CreateAudioReceiverTCP(IAudioReceiverNotify& n, std::uint32_t c, const tagMCU_ITEM& s,
                                           const tagMCU_ITEM& r, std::uint32_t u, const tagAVProxy& p) override
    {
        return AVMediaFactory().CreateAudioReceiverTCP(n, c, s, r, u, p);
    }
    IAudioReceiver* CreateAudioReceiverP2P(IAudioReceiverNotify& n, std::uint32_t c, std::uint32_t p) override
    {
        return AVMediaFactory().CreateAudioReceiverP2P(n, c, p);
    }
    // The two relay items have the same type, so swapping them would still compile. They must go
    // on in the order they came.
    IAudioReceiver* CreateAudioReceiverUDP(IAudioReceiverNotify& n, std::uint32_t c, const tagMCU_ITEM& s,
                                           const tagMCU_ITEM& r, std::uint32_t u) override
    {
        return AVMediaFactory().CreateAudioReceiverUDP(n, c, s, r, u);
    }
    IVoiceCaptureChannel* CreateVoiceCaptureChannel(IVoiceCaptureChannelNotify& n) override
    {
        return AVMediaFactory().CreateVoiceCaptureChannel(n);
    }
    IVoicePlayerChannel* CreateVoicePlayerChannel() override { return AVMediaFactory().CreateVoicePlayerChannel(); }
    IVideoSender* CreateVideoSenderUDP(IVideoSenderNotify& n, std::uint32_t c, const tagMCU_ITEM& m) override
    {
        return AVMediaFactory().CreateVideoSenderUDP(n, c, m);
    }
    IVideoReceiver* CreateVideoReceiverP2P(IVideoReceiverNotify& n, std::uint32_t c, std::uint32_t p) override
    {
        return AVMediaFactory().CreateVideoReceiverP2P(n, c, p);
    }
    IVideoReceiver* CreateVideoReceiverUDP(IVideoReceiverNotify& n, std::uint32_t c, const tagMCU_ITEM& s,
                                           const tagMCU_ITEM& r, std::uint32_t u) override
    {
        return AVMediaFactory().CreateVideoReceiverUDP(n, c, s, r, u);
    }
};

// The ring must hold at least one entry before a channel asks: First reads entry 0 and Next
// divides by the size.
struct tagRing {
    std::vector<tagMCU_ITEM> entries;
    int First(tagMCU_ITEM& m) const { return Fill(0, m); }
    // Wraps at the end: with two entries, 0 leads to 1 and 1 back to 0. With a single entry the
    // same relay comes again.
    int Next(int i, tagMCU_ITEM& m) const { return Fill((i + 1) % static_cast<int>(entries.size()), m); }
    // Returns the index it was given, which the channel passes to Next later. The index has to lie
    // within the entries, as it is not checked.
    int Fill(int i, tagMCU_ITEM& m) const
    {
        m = entries[static_cast<std::size_t>(i)];
        return i;
    }
};

class CSender : public CAVChannelCapture {
public:
    CSender(IAVMediaFactory& f, tagRing r) : CAVChannelCapture(f), ring(std::move(r)) {}
    // Releases while this object is still whole. Once this destructor has ended, the overrides and
    // the ring they read are gone.
    ~CSender() override { Release(); }
    void OnVideoCapState(bool) override {}
    tagRing ring;
    // 0 forces UDP and 1 forces TCP, for sound and pictures alike. Set it before the channel
    // starts.
    int mode = 0;
    // With a proxy set, the sound runs over TCP even when the mode is 0.
    tagAVProxy proxy;

protected:
    int GetFirstMCU(tagMCU_ITEM& m) override { return ring.First(m); }
    int GetNextMCU(int i, tagMCU_ITEM& m) override { return ring.Next(i, m); }
    tagAVProxy GetProxy() override { return proxy; }
    int GetAudioTransMode() override { return mode; }
    int GetVideoTransMode() override { return mode; }
};

class CReceiver : public CAVRWnd {
public:
    CReceiver(IAVMediaFactory& f, tagRing r) : CAVRWnd(f, 0), ring(std::move(r)) {}
    // Closes here for the same reason as the sender: the overrides must still be in place.
    ~CReceiver() override { Close(); }
    void OnVideoPlayState(bool) override {}
    tagRing ring;
    int mode = 0;
    tagAVProxy proxy;

protected:
    int GetFirstMCU(tagMCU_ITEM& m) override { return ring.First(m); }
    int GetNextMCU(int i, tagMCU_ITEM& m) override { return ring.Next(i, m); }
    // The receiver has its own proxy, so a test that wants both sides behind one sets it twice.
    tagAVProxy GetProxy() override { return proxy; }
    int GetAudioTransMode() override { return mode; }
    int GetVideoTransMode() override { return mode; }
};

tagMCU_ITEM Relay(std::uint16_t port)
{
    // Only the first address and the port are filled in, the rest keeps its defaults. On loopback
    // the port alone tells relays and endpoints apart.
    tagMCU_ITEM m;
    m.ip0 = nettest::kLoopback;
    m.port = port;
    return m;
}

}  // namespace calltest
