/*
 * Lets call code run against objects that do nothing but keep fields. The factory's Create methods
 * store each new fake in a vector and return a raw pointer to it, so the test and the code under
 * test hold the same object. A test steers a fake by writing fields such as broken or level, and
 * reads what happened from others such as released, keyFrames or ops. Releasing a fake sets a flag
 * and frees nothing, so its pointer stays good until the factory goes; the factory must therefore
 * outlive the code that uses it.
 */
#pragma once
// A media factory for the call's engines without devices or network: every
// sender and receiver it makes is a fake that the test breaks at will, and
// every attempt is written to a log as "<medium> <transport> <relay>",
// where the relay is the first address of the relay set (and, for relay
// receivers, of the ring entry: "audio UDP 7/2").
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AVMediaFactory.h"

namespace calltest {

// One type implements all four link interfaces, so a single Make serves senders and receivers of
// both media. Methods that several interfaces share, such as IsDisconnected, are overridden once
// for all of them.
struct CFakeLink : IAudioSender, IVideoSender, IAudioReceiver, IVideoReceiver {
    // The flag is the whole effect: enabled and broken keep their values, and the object stays in
    // the factory's links for the test to inspect.
    void ReleaseConnections() override { released = true; }
    void Enable(bool on) override { enabled = on; }
    bool IsEnable() override { return enabled; }
    // A link never breaks by itself; it reports a loss from the moment the test sets broken.
    bool IsDisconnected() override { return broken; }
    std::uint32_t GetAudioSenderID() override { return id; }
    // The count moves when the test writes sent, which lets it stage a link that makes progress or
    // one that stands still.
    std::uint32_t GetSentFrameCount() override { return sent; }
    std::uint32_t GetBufferingFrameCount() override { return 0; }
    std::uint32_t GetVideoSenderID() override { return id; }
    void RequestKeyFrame() override { ++keyFrames; }
    void AdjustReceiverWindow(bool) override {}

    bool released = false;
    bool enabled = false;
    bool broken = false;
    std::uint32_t id = 0;
    std::uint32_t sent = 0;
    int keyFrames = 0;
    // The attempt's text as Make logged it, which tells a test which kind of link it is looking
    // at.
    std::string what;
};

// Serves as both the audio and the voice player. Packets from either interface raise the same
// counter, so played does not tell which way they came.
struct CFakePlayer : IAudioPlayerChannel, IVoicePlayerChannel {
    void PlayAudioPacket(const char*, int) override { ++played; }
    void PlayPacket(const char*, int) override { ++played; }
    void Release() override { released = true; }
    int GetAudioLevel() override { return 0; }
    void SetGain(float g) override { gain = g; }
    float GetGain() override { return gain; }
    void SetMute(bool m) override { mute = m; }
    bool IsMute() override { return mute; }
    float gain = 1.0f;
    bool mute = false;
    int played = 0;
    bool released = false;
};

// Counts the frames it is given without decoding them, so the picture size stays 0 by 0 however
// many arrive.
struct CFakePlayMgr : IVideoPlayMgr {
    void PlayVideoFrame(const std::uint8_t*, std::uint32_t) override { ++frames; }
    int SetVideoPosition(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return 1; }
    void Release() override { released = true; }
    // Reports success although no picture is written, so a test must not look for the file.
    bool SaveSnapshot(const std::wstring&) override { return true; }
    int RepaintVideo(wxWindow*, wxDC*) override { return 0; }
    void SetOSDText(wxWindow*, const std::wstring&) override {}
    void ClearOSDText() override {}
    std::uint16_t GetVideoWidth() override { return 0; }
    std::uint16_t GetVideoHeight() override { return 0; }
    void ResetDecoder() override {}
    int frames = 0;
    bool released = false;
};

struct CFakeCamera : IVideoCap {
    int SetVideoPosition(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return 1; }
    void Release() override { released = true; }
    void RequestKeyFrame() override { ++keyFrames; }
    void ShowDevicePropertyPage() override {}
    void ShowCrossbarPropertyPage() override {}
    bool SaveSnapshot(const std::wstring&) override { return true; }
    int RepaintVideo(wxWindow*, wxDC*) override { return 0; }
    // The answer is fixed: it stays false after SetDenoise(true), and the deinterlace pair below
    // behaves the same way.
    bool IsDenoise() override { return false; }
    void SetDenoise(bool) override {}
    bool IsDeinterlace() override { return false; }
    void SetDeinterlace(bool) override {}
    int keyFrames = 0;
    bool released = false;
};

// A played media file: the operations the pane forwards, logged as text.
struct CFakeMediaFile : IMediaFileCapture {
    void Release() override { released = true; }
    void SetVolume(int v) override { volume = v; }
    int GetVolume() override { return volume; }
    void SetMute(bool m) override { mute = m; }
    bool IsMute() override { return mute; }
    void SetBalance(int b) override { balance = b; }
    int GetBalance() override { return balance; }
    void SetVideoPosition(int, int, int, int) override {}
    void ShowVideo(bool) override {}
    bool HasAudio() override { return audio; }
    bool HasVideo() override { return video; }
    int GetDuration() override { return duration; }
    int GetCurrentPosition() override { return position; }
    // Seeking also sets the file running, so a paused or stopped file counts as playing after it.
    // The position is taken over unchecked, even beyond duration.
    void SetCurrentPosition(unsigned p) override
    {
        ops.push_back("seek " + std::to_string(p));
        position = static_cast<int>(p);
        state = 0;
    }
    bool Play() override
    {
        ops.push_back("play");
        state = 0;
        return true;
    }
    bool Pause() override
    {
        ops.push_back("pause");
        state = 1;
        return true;
    }
    // The position is left where it was: after a seek to 30 and a stop, GetCurrentPosition still
    // gives 30.
    bool Stop() override
    {
        ops.push_back("stop");
        state = 2;
        return true;
    }
    // The three queries read the one state field, so exactly one of them is true as long as state
    // is 0, 1 or 2.
    bool IsStopped() override { return state == 2; }
    bool IsPaused() override { return state == 1; }
    bool IsRunning() override { return state == 0; }
    // Key frame requests go into the same list as the playback steps, so a test can check their
    // order against a seek or a play.
    void RequestKeyFrame() override { ops.push_back("key"); }

    std::wstring path;
    std::vector<std::string> ops;
    bool released = false;
    bool audio = true;
    bool video = true;
    bool mute = false;
    int volume = 100;
    int balance = 0;
    int duration = 120;
    // Time does not pass in this fake; the position changes through a seek or when the test writes
    // it.
    int position = 0;
    int state = 0;  // 0 running, 1 paused, 2 stopped
};

// A microphone that delivers what the test hands it.
struct CFakeMicrophone : IAudioCaptureChannel {
    void Release() override { released = true; }
    // Reading the level clears it. With level set to 40 the first call returns 40 and the next
    // returns 0, until the test sets it again.
    int GetAudioLevel() override { return std::exchange(level, 0); }
    double GetBitrate() override { return 0; }
    // The listener that the factory was given, through which a test can deliver captured data. It
    // is not owned, so it must still exist when the test uses it.
    IAudioCaptureChannelNotify* notify = nullptr;
    int level = 0;
    bool released = false;
};

class CFakeMediaFactory : public IAVMediaFactory {
public:
    std::vector<std::string> log;
    // The factory gives nothing while this is set (no relay, no memory).
    bool fail = false;
    // The vectors hold pointers rather than the fakes themselves, so growing a vector leaves the
    // addresses already handed out valid.
    std::vector<std::unique_ptr<CFakeLink>> links;
    std::vector<std::unique_ptr<CFakePlayer>> players;
    std::vector<std::unique_ptr<CFakePlayMgr>> playMgrs;
    std::vector<std::unique_ptr<CFakeCamera>> cameras;
    std::vector<std::unique_ptr<CFakeMediaFile>> files;
    std::vector<std::unique_ptr<CFakeMicrophone>> microphones;

    // The newest link that was really made. A failed attempt adds none, so after one this is still
    // the link before it, or null if there was none.
    CFakeLink* Last() { return links.empty() ? nullptr : links.back().get(); }

    IAudioSender* CreateAudioSenderUDP(IAudioSenderNotify&, std::uint32_t, const tagMCU_ITEM& m) override
    {
        return Make("audio UDP " + Relay(m));
    }
    IAudioSender* CreateAudioSenderTCP(IAudioSenderNotify&, std::uint32_t, const tagMCU_ITEM& m,
                                       const tagAVProxy& p) override
    {
        // For a relay whose first address is 7 this logs "audio TCP 7", or "audio proxy 7" when a
        // proxy is set.
        return Make("audio " + Tcp(p) + " " + Relay(m));
    }
    IVideoSender* CreateVideoSenderUDP(IVideoSenderNotify&, std::uint32_t, const tagMCU_ITEM& m) override
    {
        return Make("video UDP " + Relay(m));
    }
    IVideoSender* CreateVideoSenderTCP(IVideoSenderNotify&, std::uint32_t, const tagMCU_ITEM& m,
                                       const tagAVProxy& p) override
    {
        return Make("video " + Tcp(p) + " " + Relay(m));
    }
    IAudioReceiver* CreateAudioReceiverP2P(IAudioReceiverNotify&, std::uint32_t, std::uint32_t) override
    {
        // No relay takes part in a direct link, so the text ends here and the ids are not
        // recorded.
        return Make("audio direct");
    }
    IAudioReceiver* CreateAudioReceiverUDP(IAudioReceiverNotify&, std::uint32_t, const tagMCU_ITEM& s,
                                           const tagMCU_ITEM& r, std::uint32_t) override
    {
        // The order matters to the expected texts: the sender's relay set comes first, then the
        // ring entry.
        return Make("audio UDP " + Relay(s) + "/" + Relay(r));
    }
    IAudioReceiver* CreateAudioReceiverTCP(IAudioReceiverNotify&, std::uint32_t, const tagMCU_ITEM& s,
                                           const tagMCU_ITEM& r, std::uint32_t, const tagAVProxy& p) override
    {
        return Make("audio " + Tcp(p) + " " + Relay(s) + "/" + Relay(r));
    }
    IVideoReceiver* CreateVideoReceiverP2P(IVideoReceiverNotify&, std::uint32_t, std::uint32_t) override
    {
        return Make("video direct");
    }
    IVideoReceiver* CreateVideoReceiverUDP(IVideoReceiverNotify&, std::uint32_t, const tagMCU_ITEM& s,
                                           const tagMCU_ITEM& r, std::uint32_t) override
    {
        return Make("video UDP " + Relay(s) + "/" + Relay(r));
    }
    IVideoReceiver* CreateVideoReceiverTCP(IVideoReceiverNotify&, std::uint32_t, const tagMCU_ITEM& s,
                                           const tagMCU_ITEM& r, std::uint32_t, const tagAVProxy& p) override
    {
        return Make("video " + Tcp(p) + " " + Relay(s) + "/" + Relay(r));
    }
    // Gives null whether or not fail is set, and leaves no line in the log.
    IVoiceCaptureChannel* CreateVoiceCaptureChannel(IVoiceCaptureChannelNotify&) override { return nullptr; }
    IVoicePlayerChannel* CreateVoicePlayerChannel() override
    {
        // Players are made even while fail is set, unlike links, cameras and microphones.
        log.push_back("voice player");
        players.push_back(std::make_unique<CFakePlayer>());
        return players.back().get();
    }
    IAudioPlayerChannel* CreateAudioPlayerChannel(IAudioPlayerChannelNotify&) override
    {
        log.push_back("audio player");
        players.push_back(std::make_unique<CFakePlayer>());
        return players.back().get();
    }
    IVideoCap* CreateVideoCaptureMgr(wxWindow*, int, KVVIDEO_CODEC_TYPE, KVVIDEO_SIZE_TYPE, FRAME_RATE_TYPE,
                                     KVVIDEO_QUALITY_TYPE, bool, bool, IVideoCapNotify&) override
    {
        // Cameras leave no log line on success or failure; a test has to look at the cameras
        // vector.
        if (fail)
            return nullptr;
        cameras.push_back(std::make_unique<CFakeCamera>());
        return cameras.back().get();
    }
    IVideoPlayMgr* CreateVideoPlayMgr(IVideoPlayMgrNotify&, wxWindow*) override
    {
        if (fail)
            return nullptr;
        playMgrs.push_back(std::make_unique<CFakePlayMgr>());
        return playMgrs.back().get();
    }
    // The out pointer is not written, so a caller must go by the result before using it.
    bool CreateKVCRecordFactory(IKVCRecordFactory**, IKVCRecordEvent*) override { return false; }
    IAudioCaptureChannel* CreateAudioCaptureChannel(IAudioCaptureChannelNotify& notify, int device,
                                                    AUDIO_CODEC_TYPE codec) override
    {
        // Logged before the fail check and without a "(null)" mark, so a failed attempt reads the
        // same as a successful one.
        log.push_back("microphone " + std::to_string(device) + " codec " + std::to_string(codec));
        if (fail)
            return nullptr;
        microphones.push_back(std::make_unique<CFakeMicrophone>());
        // Kept so that the test can play the part of the device.
        microphones.back()->notify = &notify;
        return microphones.back().get();
    }
    IMediaFileCapture* CreateMediaFileCapture(const std::wstring& path, wxWindow*, IMediaFileCaptureNotify&,
                                              AUDIO_CODEC_TYPE codec, int fps) override
    {
        log.push_back("media file codec " + std::to_string(codec) + " fps " + std::to_string(fps));
        // A path containing "broken" anywhere fails on its own, so one file can be refused while
        // the others open and fail stays false.
        if (fail || path.find(L"broken") != std::wstring::npos)
            return nullptr;
        files.push_back(std::make_unique<CFakeMediaFile>());
        files.back()->path = path;
        return files.back().get();
    }

private:
    // Written as a plain number and not in dotted form. Relays that differ only in their other
    // addresses or port look alike in the log.
    static std::string Relay(const tagMCU_ITEM& m) { return std::to_string(m.ip0); }
    // Any type other than 0 counts as a proxy; which type it was is not shown.
    static std::string Tcp(const tagAVProxy& p) { return p.type != 0 ? "proxy" : "TCP"; }
    CFakeLink* Make(const std::string& what)
    {
        // The attempt is logged even when it yields nothing, for example "video UDP 3 (null)", so
        // retries can be counted while fail is set.
        log.push_back(fail ? what + " (null)" : what);
        if (fail)
            return nullptr;
        links.push_back(std::make_unique<CFakeLink>());
        links.back()->what = what;
        return links.back().get();
    }
};

// Fake devices and the recording library's own writer.
class CMediaWithWriter : public CFakeMediaFactory {
public:
    // Bypasses the fake's answer, and with it the fail flag: a recording can succeed here while
    // all links are being refused.
    bool CreateKVCRecordFactory(IKVCRecordFactory** w, IKVCRecordEvent* e) override
    {
        return AVMediaFactory().CreateKVCRecordFactory(w, e);
    }
};

// A ring of relays 1 .. n (first address = number, port 9000 + number).
struct CFakeRing {
    // With 0 the ring is empty: First and Next return -1 and leave the caller's item untouched.
    int size = 3;
    int First(tagMCU_ITEM& m) const { return size == 0 ? -1 : Fill(0, m); }
    // Wraps at the end: in a ring of 3, index 2 leads back to index 0, which is relay 1 on port
    // 9001.
    int Next(int index, tagMCU_ITEM& m) const { return size == 0 ? -1 : Fill((index + 1) % size, m); }
    // Indexes count from 0 and relays from 1, so index 1 gives address 2 and port 9002. Returning
    // the index lets First and Next pass it straight on as their result. The other two addresses
    // are cleared so nothing of the caller's earlier relay remains.
    static int Fill(int index, tagMCU_ITEM& m)
    {
        m.ip0 = static_cast<std::uint32_t>(index + 1);
        m.ip1 = 0;
        m.ip2 = 0;
        m.port = static_cast<std::uint16_t>(9001 + index);
        return index;
    }
};

}  // namespace calltest
