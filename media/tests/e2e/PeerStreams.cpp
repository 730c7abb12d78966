/*
 * Carries out the text commands of a test peer: Command picks a method by the first word, the
 * method reads its arguments from the rest of the line, and the outcome goes out as a printed
 * line. Channels, senders and receivers are kept in one vector for each kind and medium, and
 * commands such as feed, enable and poll act on whole vectors. A single CNotify takes the
 * callbacks of all endpoints and of the tone, and shares its counters, player and frame check with
 * the command side through atomics and two mutexes. Teardown has a fixed order: the tone, the
 * receivers, the senders, then the channels.
 */
#include "PeerStreams.h"

#include <arpa/inet.h>

#include <cmath>
#include <fstream>
#include <mutex>

#include "H264Frames.h"
#include "PeerLine.h"
#include "audiotest/VirtualAudioBackend.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/AudioCtrl.h"

#include "media/AudioChannel.h"
#include "media/IAudioReceiver.h"
#include "media/IAudioSender.h"
#include "media/IVideoReceiver.h"
#include "media/IVideoSender.h"
#include "media/VideoChannel.h"

namespace {

using peerline::Dotted;
using peerline::Ip;
using peerline::Proxy;
using peerline::ReadProxy;
using peerline::ReadSet;
using peerline::Set;

}  // namespace

// One object serves all endpoints, so its counters are totals for a medium and cannot tell one
// receiver from another. They live as long as the CPeerStreams and are not reset by a release.
class CPeerStreams::CNotify : public IAudioSenderNotify,
                              public IVideoSenderNotify,
                              public IAudioReceiverNotify,
                              public IVideoReceiverNotify,
                              public IAudioCaptureChannelNotify,
                              public IAudioPlayerChannelNotify {
public:
    explicit CNotify(Printer& print) : m_print(print) {}
    // The channels the captured tone goes into (set before the capture
    // starts, cleared after it stopped).
    std::vector<CAudioChannel*> toneChannels;
    // Under playerMutex: released while receivers may still deliver.
    std::mutex playerMutex;
    // Null unless a "tone play" is running; StopTone releases it and sets it back to null under
    // the same mutex.
    IAudioPlayerChannel* player = nullptr;
    // Turned on by the "check" command and not turned off again; frames that came earlier are
    // counted but not checked.
    std::atomic<bool> checkH264{false};
    void OnAudioSenderConnected(std::uint32_t ip) override { m_print("sender-connected audio " + Dotted(ip)); }
    void OnVideoSenderConnected(std::uint32_t ip) override { m_print("sender-connected video " + Dotted(ip)); }
    void OnVideoSenderRequestKeyFrame() override { m_print("keyframe-request"); }
    void OnAudioReceiverConnected(std::uint32_t ip) override { m_print("receiver-connected audio " + Dotted(ip)); }
    void OnVideoReceiverConnected(std::uint32_t ip) override { m_print("receiver-connected video " + Dotted(ip)); }
    // The packet is counted even without a player. The lock is held through PlayAudioPacket, so
    // StopTone cannot release the player in the middle of the call.
    void OnAudioReceiverData(char* data, int len) override
    {
        ++audio;
        std::lock_guard<std::mutex> lock(playerMutex);
        if (player)
            player->PlayAudioPacket(data, len);
    }
    void OnVideoReceiverData(char* data, int len) override
    {
        ++video;
        videoBytes += static_cast<std::uint64_t>(len);
        if (!checkH264)
            return;
        std::lock_guard<std::mutex> lock(m_checkMutex);
        m_check.Take(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(len));
    }
    // Both numbers are read under one lock, so they belong to the same moment even while frames
    // arrive.
    void H264Counts(std::uint64_t& decoded, std::uint64_t& errors)
    {
        std::lock_guard<std::mutex> lock(m_checkMutex);
        decoded = m_check.Decoded();
        errors = m_check.Errors();
    }

    void OnAudioCapEvent(int) override {}
    bool IsAudioCapEnable() override { return true; }
    // Takes no lock, so toneChannels must not change while a capture channel exists.
    void OnAudioCapData(const char* packet, int length) override
    {
        for (CAudioChannel* c : toneChannels)
            c->OnAudioChannelData(packet, length);
    }
    void OnAudioPlayerEvent(int) override {}

    std::atomic<std::uint64_t> audio{0}, video{0}, videoBytes{0};

private:
    Printer& m_print;
    std::mutex m_checkMutex;
    CH264FrameCheck m_check;
};

// CNotify keeps a reference to the member m_print, not to the moved-from parameter. m_print is
// declared before m_notify, so it is built first and destroyed last.
CPeerStreams::CPeerStreams(Printer print) : m_print(std::move(print)), m_notify(std::make_unique<CNotify>(m_print)) {}

CPeerStreams::~CPeerStreams()
{
    ReleaseAll();
}

// True means only that the word was recognised; a command that failed still returns true and
// reports the failure in its printed line.
bool CPeerStreams::Command(const std::string& word, std::istringstream& in)
{
    if (word == "channel")
        MakeChannel(in);
    else if (word == "send")
        MakeSender(in);
    else if (word == "receive")
        MakeReceiver(in);
    else if (word == "feed")
        Feed(in);
    else if (word == "tone")
        Tone(in);
    else if (word == "check") {
        m_notify->checkH264 = true;
        m_print("checking h264");
    } else if (word == "enable") {
        // A bare "enable" leaves the 1 in place, because reading at the end of the line does not
        // touch the variable; "enable 0" switches the receivers off.
        int on = 1;
        in >> on;
        for (IAudioReceiver* r : m_audioReceivers)
            r->Enable(on != 0);
        for (IVideoReceiver* r : m_videoReceivers)
            r->Enable(on != 0);
        m_print("enabled " + std::to_string(on));
    } else if (word == "keyframe") {
        for (IVideoReceiver* r : m_videoReceivers)
            r->RequestKeyFrame();
        m_print("keyframe asked");
    } else if (word == "poll")
        Poll();
    else if (word == "stats")
        Stats();
    else if (word == "release") {
        ReleaseAll();
        m_print("released");
    } else
        return false;
    return true;
}

// Any medium word other than "audio" makes a video channel. The id printed is read back from the
// new channel, not echoed from the command.
void CPeerStreams::MakeChannel(std::istringstream& in)
{
    std::string medium;
    std::uint32_t id = 0;
    in >> medium >> id;
    if (medium == "audio") {
        m_audioChannels.push_back(new CAudioChannel(id));
        m_print("channel audio " + std::to_string(m_audioChannels.back()->GetAudioChannelID()));
    } else {
        m_videoChannels.push_back(new CVideoChannel(id));
        m_print("channel video " + std::to_string(m_videoChannels.back()->GetVideoChannelID()));
    }
}

// Any transport word other than "udp" means TCP. The proxy is read in both cases but passed on
// only for TCP.
void CPeerStreams::MakeSender(std::istringstream& in)
{
    std::string medium, transport;
    std::uint32_t channel = 0;
    in >> medium >> transport >> channel;
    const Set s = ReadSet(in);
    const Proxy p = ReadProxy(in);
    bool made = false;
    if (medium == "audio") {
        IAudioSender* sender = transport == "udp"
                                   ? CreateAudioSenderUDP(*m_notify, channel, s.ip[0], s.ip[1], s.ip[2], s.port)
                                   : CreateAudioSenderTCP(*m_notify, channel, s.ip[0], s.ip[1], s.ip[2], s.port, p.type,
                                                          p.host.c_str(), p.port, p.user.c_str(), p.password.c_str());
        // Only senders that were really made are stored, so the loops over the vectors need no
        // null test.
        if ((made = sender != nullptr))
            m_audioSenders.push_back(sender);
    } else {
        IVideoSender* sender = transport == "udp"
                                   ? CreateVideoSenderUDP(*m_notify, channel, s.ip[0], s.ip[1], s.ip[2], s.port)
                                   : CreateVideoSenderTCP(*m_notify, channel, s.ip[0], s.ip[1], s.ip[2], s.port, p.type,
                                                          p.host.c_str(), p.port, p.user.c_str(), p.password.c_str());
        if ((made = sender != nullptr))
            m_videoSenders.push_back(sender);
    }
    m_print(made ? "sender made" : "error no sender");
}

void CPeerStreams::MakeReceiver(std::istringstream& in)
{
    std::string medium, transport;
    std::uint32_t channel = 0;
    in >> medium >> transport >> channel;
    // A p2p line carries a peer number where the others have two address sets and a proxy, so it
    // is finished here, before ReadSet would take that text for addresses.
    if (transport == "p2p") {
        std::uint32_t peer = 0;
        in >> peer;
        bool made = false;
        if (medium == "audio") {
            IAudioReceiver* r = CreateAudioReceiverP2P(*m_notify, channel, peer, "VUD_IM");
            if ((made = r != nullptr))
                m_audioReceivers.push_back(r);
        } else {
            IVideoReceiver* r = CreateVideoReceiverP2P(*m_notify, channel, peer, "VUD_IM");
            if ((made = r != nullptr))
                m_videoReceivers.push_back(r);
        }
        m_print(made ? "receiver made" : "error no receiver");
        return;
    }
    const Set a = ReadSet(in);
    const Set b = ReadSet(in);
    const Proxy p = ReadProxy(in);
    const std::uint32_t user = 1;
    bool made = false;
    if (medium == "audio") {
        IAudioReceiver* r = transport == "udp"
                                ? CreateAudioReceiverUDP(*m_notify, channel, a.ip[0], a.ip[1], a.ip[2], a.port, b.ip[0],
                                                         b.ip[1], b.ip[2], b.port, user)
                                : CreateAudioReceiverTCP(*m_notify, channel, a.ip[0], a.ip[1], a.ip[2], a.port, b.ip[0],
                                                         b.ip[1], b.ip[2], b.port, user, p.type, p.host.c_str(), p.port,
                                                         p.user.c_str(), p.password.c_str());
        if ((made = r != nullptr))
            m_audioReceivers.push_back(r);
    } else {
        IVideoReceiver* r = transport == "udp"
                                ? CreateVideoReceiverUDP(*m_notify, channel, a.ip[0], a.ip[1], a.ip[2], a.port, b.ip[0],
                                                         b.ip[1], b.ip[2], b.port, user)
                                : CreateVideoReceiverTCP(*m_notify, channel, a.ip[0], a.ip[1], a.ip[2], a.port, b.ip[0],
                                                         b.ip[1], b.ip[2], b.port, user, p.type, p.host.c_str(), p.port,
                                                         p.user.c_str(), p.password.c_str());
        if ((made = r != nullptr))
            m_videoReceivers.push_back(r);
    }
    m_print(made ? "receiver made" : "error no receiver");
}

void CPeerStreams::Feed(std::istringstream& in)
{
    std::string medium;
    int count = 0;
    std::size_t size = 0;
    in >> medium >> count >> size;
    if (medium == "h264") {
        FeedH264(count);
        return;
    }
    // m_sequence is a member, so numbering runs on from one feed command to the next, across media
    // too; every channel of the medium gets the same packet.
    for (int i = 0; i < count; ++i, ++m_sequence) {
        // Numbered like the suite's own packets: a sequence in bytes 1-2, a
        // key frame every tenth video frame.
        std::string packet(size < 4 ? 64 : size, static_cast<char>('a' + m_sequence % 26));
        packet[0] = medium == "video" ? static_cast<char>(m_sequence % 10 == 0) : 0;
        packet[1] = static_cast<char>(m_sequence >> 8);
        packet[2] = static_cast<char>(m_sequence);
        if (medium == "audio")
            for (CAudioChannel* c : m_audioChannels)
                c->OnAudioChannelData(packet.data(), static_cast<int>(packet.size()));
        else
            for (CVideoChannel* c : m_videoChannels)
                c->OnVideoChannelData(packet.data(), static_cast<int>(packet.size()));
    }
    m_print("fed " + medium + " " + std::to_string(count));
}

void CPeerStreams::FeedH264(int count)
{
    // Made on first use and kept, also across a release, so a later feed goes on in the same
    // stream instead of starting it over.
    if (!m_h264)
        m_h264 = std::make_unique<CH264FrameSource>();
    int fed = 0;
    for (; fed < count && m_h264->IsOpen(); ++fed) {
        bool key = false;
        // The same frame goes to all channels, so a request from any one of them makes it a key
        // frame for all. The call stands left of the || so that each channel is asked even when
        // key is already true.
        for (CVideoChannel* c : m_videoChannels)
            key = c->IsRequestKeyFrame() || key;
        const std::string frame = m_h264->Next(key);
        if (frame.empty())
            break;
        for (CVideoChannel* c : m_videoChannels) {
            c->OnVideoChannelData(frame.data(), static_cast<int>(frame.size()));
            // An encoder waits for its channel as a camera's owner does, so
            // that a slow path is not flushed at the next key frame.
            WaitUntil([c] { return c->GetBufferingFrameCount() < 3; }, 5000);
        }
    }
    // The number really fed, which is below count when the source is not open or gave an empty
    // frame.
    m_print("fed h264 " + std::to_string(fed));
}

void CPeerStreams::Tone(std::istringstream& in)
{
    std::string what;
    in >> what;
    if (what == "stop") {
        StopTone();
        m_print("tone stopped");
        return;
    }
    if (what == "save") {
        std::string path;
        in >> path;
        // StopTone destroys m_sound, so "tone save" must come before "tone stop"; without a
        // virtual sound system an empty file is written and 0 reported.
        const std::vector<short> played = m_sound ? m_sound->Played() : std::vector<short>();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // Low byte first whatever the machine's byte order: a sample of -2 (0xFFFE) is written as
        // FE FF.
        for (short s : played) {
            out.put(static_cast<char>(s & 0xFF));
            out.put(static_cast<char>((s >> 8) & 0xFF));
        }
        m_print(out ? "tone saved " + std::to_string(played.size()) : std::string("error cannot write"));
        return;
    }
    // One tone at a time: a running one has to be stopped before the next, even to go from "send"
    // to "play".
    if (m_toneOn || (what != "send" && what != "play")) {
        m_print("error tone " + what);
        return;
    }
    // "device": the process's sound devices (PortAudio, as the program
    // uses them) hear and play instead of the virtual sound system.
    const std::streampos at = in.tellg();
    std::string word;
    in >> word;
    // The word was already the first number, so the stream goes back to read it again. clear()
    // comes first because seekg fails on a stream in a failed state. Numbers left out keep their
    // defaults: "tone send 440" plays 440 Hz at amplitude 8000 without pulses.
    if (word != "device") {
        in.clear();
        in.seekg(at);
        double hz = 1000, amplitude = 8000, pulses = 0;
        in >> hz >> amplitude >> pulses;
        m_sound = std::make_unique<audiotest::CVirtualAudioBackend>();
        m_sound->SetNearEnd([hz, amplitude, pulses](std::uint64_t n) {
            const double t = static_cast<double>(n) / 16000.0;
            // The squared sine swells and fades pulses times a second. With pulses at 2 it is 0 at
            // sample 0, 1 at sample 4000 (0.25 s) and 0 again at sample 8000.
            const double envelope = pulses > 0 ? std::pow(std::sin(M_PI * pulses * t), 2) : 1.0;
            return amplitude * envelope * std::sin(2 * M_PI * hz * t);
        });
    }
    // The virtual sound system is set up before the engine starts, and StopTone destroys it only
    // after UnInitAudioIO, so it outlasts the engine's use of it.
    InitAudioIO(false);
    // Set as soon as the engine is started, before a channel is made: if that fails, "tone stop"
    // is still needed to shut the engine down.
    m_toneOn = true;
    // The tone as it is, not as a voice: nothing to suppress, cancel or
    // level.
    EnableAns(false);
    EnableAec(false);
    EnableAGC(false);
    bool made = false;
    if (what == "send") {
        // Into the audio channels made so far.
        m_notify->toneChannels = m_audioChannels;
        m_capture = CreateAudioCaptureChannel(*m_notify, 0, AUDIO_CODEC_SPEEX_WB);
        made = m_capture != nullptr;
    } else {
        IAudioPlayerChannel* player = CreateAudioPlayerChannel(*m_notify);
        // Receivers may already be delivering on network threads, so the pointer is set under the
        // mutex that OnAudioReceiverData reads it with.
        std::lock_guard<std::mutex> lock(m_notify->playerMutex);
        m_notify->player = player;
        made = player != nullptr;
    }
    m_print(made ? "tone " + what + "ing" : "error no audio channel");
}

// Each step tests for its object first, so a call with no tone running does nothing; ReleaseAll
// relies on this and calls it every time.
void CPeerStreams::StopTone()
{
    if (m_capture)
        m_capture->Release();
    m_capture = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_notify->playerMutex);
        if (m_notify->player)
            m_notify->player->Release();
        m_notify->player = nullptr;
    }
    // Only after the capture channel is released, since OnAudioCapData walks this vector without a
    // lock.
    m_notify->toneChannels.clear();
    if (m_toneOn)
        UnInitAudioIO();
    m_toneOn = false;
    m_sound.reset();
}

// Prints one total over all four lists, so a test learns that endpoints are disconnected but not
// which ones.
void CPeerStreams::Poll()
{
    int disconnected = 0;
    for (IAudioSender* s : m_audioSenders)
        disconnected += s->IsDisconnected();
    for (IVideoSender* s : m_videoSenders)
        disconnected += s->IsDisconnected();
    for (IAudioReceiver* r : m_audioReceivers)
        disconnected += r->IsDisconnected();
    for (IVideoReceiver* r : m_videoReceivers)
        disconnected += r->IsDisconnected();
    m_print("poll " + std::to_string(disconnected));
}

// The received and H.264 numbers come from m_notify and survive a release, while audio-sent is
// summed over the present senders and so is back at 0 after one.
void CPeerStreams::Stats()
{
    std::uint64_t sent = 0;
    for (IAudioSender* s : m_audioSenders)
        sent += s->GetSentFrameCount();
    std::uint64_t decoded = 0, errors = 0;
    m_notify->H264Counts(decoded, errors);
    m_print("stats audio-received " + std::to_string(m_notify->audio.load()) + " video-received " +
            std::to_string(m_notify->video.load()) + " audio-sent " + std::to_string(sent) + " h264-decoded " +
            std::to_string(decoded) + " h264-errors " + std::to_string(errors));
}

void CPeerStreams::ReleaseAll()
{
    // The tone's channels first: the capture feeds the channels below.
    StopTone();
    for (IAudioReceiver* r : m_audioReceivers)
        r->ReleaseConnections();
    for (IVideoReceiver* r : m_videoReceivers)
        r->ReleaseConnections();
    for (IAudioSender* s : m_audioSenders)
        s->ReleaseConnections();
    for (IVideoSender* s : m_videoSenders)
        s->ReleaseConnections();
    for (CAudioChannel* c : m_audioChannels) {
        c->ReleaseConnections();
        delete c;
    }
    for (CVideoChannel* c : m_videoChannels) {
        c->ReleaseConnections();
        delete c;
    }
    // Emptied so that a second call, such as the destructor's after a "release" command, finds
    // nothing to release or delete twice, and new endpoints can be made afterwards.
    m_audioReceivers.clear();
    m_videoReceivers.clear();
    m_audioSenders.clear();
    m_videoSenders.clear();
    m_audioChannels.clear();
    m_videoChannels.clear();
}
