#pragma once
// The stream commands of mediapeer: channels, senders and receivers of both
// media over UDP and TCP, fed with numbered packets and frames, H.264 frames
// or a tone from the audio engine's capture channel, with the counters a
// test reads back. Endpoint notifications come on network threads; they
// count and print, check received H.264 frames and hand received audio to
// the engine's player channel.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace audiotest {
class CVirtualAudioBackend;
}
class CAudioChannel;
class CH264FrameSource;
class IAudioCaptureChannel;
class CVideoChannel;
class IAudioSender;
class IVideoSender;
class IAudioReceiver;
class IVideoReceiver;

class CPeerStreams {
public:
    using Printer = std::function<void(const std::string&)>;
    explicit CPeerStreams(Printer print);
    ~CPeerStreams();

    // One command line (its first word already read); false when the word is
    // not a stream command.
    bool Command(const std::string& word, std::istringstream& in);

private:
    class CNotify;

    void MakeChannel(std::istringstream& in);
    void MakeSender(std::istringstream& in);
    void MakeReceiver(std::istringstream& in);
    void Feed(std::istringstream& in);
    void FeedH264(int count);
    void Tone(std::istringstream& in);
    void StopTone();
    void Poll();
    void Stats();
    void ReleaseAll();

    Printer m_print;
    std::unique_ptr<CNotify> m_notify;
    std::vector<CAudioChannel*> m_audioChannels;
    std::vector<CVideoChannel*> m_videoChannels;
    std::vector<IAudioSender*> m_audioSenders;
    std::vector<IVideoSender*> m_videoSenders;
    std::vector<IAudioReceiver*> m_audioReceivers;
    std::vector<IVideoReceiver*> m_videoReceivers;
    std::uint32_t m_sequence = 0;
    std::unique_ptr<CH264FrameSource> m_h264;
    // The audio engine on a virtual sound system, for the tone; on while a
    // tone runs there or on the devices.
    std::unique_ptr<audiotest::CVirtualAudioBackend> m_sound;
    bool m_toneOn = false;
    IAudioCaptureChannel* m_capture = nullptr;
};
