#include "PeerStreams.h"

#include <arpa/inet.h>

#include "media/AudioChannel.h"
#include "media/IAudioReceiver.h"
#include "media/IAudioSender.h"
#include "media/IVideoReceiver.h"
#include "media/IVideoSender.h"
#include "media/VideoChannel.h"

namespace {

std::uint32_t Ip(const std::string& dotted)
{
    in_addr a{};
    return ::inet_pton(AF_INET, dotted.c_str(), &a) == 1 ? ntohl(a.s_addr) : 0;
}

std::string Dotted(std::uint32_t ip)
{
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." + std::to_string((ip >> 8) & 255) +
           "." + std::to_string(ip & 255);
}

struct Set {
    std::uint32_t ip[3] = {};
    std::uint16_t port = 0;
};

Set ReadSet(std::istringstream& in)
{
    Set s;
    std::string a, b, c;
    unsigned port = 0;
    in >> a >> b >> c >> port;
    s.ip[0] = Ip(a);
    s.ip[1] = Ip(b);
    s.ip[2] = Ip(c);
    s.port = static_cast<std::uint16_t>(port);
    return s;
}

struct Proxy {
    int type = 0;
    std::string host, user, password;
    std::uint16_t port = 0;
};

Proxy ReadProxy(std::istringstream& in)
{
    Proxy p;
    unsigned port = 0;
    if (in >> p.type >> p.host >> port >> p.user >> p.password)
        p.port = static_cast<std::uint16_t>(port);
    else
        p = Proxy();
    if (p.user == "-")
        p.user.clear();
    if (p.password == "-")
        p.password.clear();
    return p;
}

}  // namespace

class CPeerStreams::CNotify : public IAudioSenderNotify,
                              public IVideoSenderNotify,
                              public IAudioReceiverNotify,
                              public IVideoReceiverNotify {
public:
    explicit CNotify(Printer& print) : m_print(print) {}
    void OnAudioSenderConnected(std::uint32_t ip) override { m_print("sender-connected audio " + Dotted(ip)); }
    void OnVideoSenderConnected(std::uint32_t ip) override { m_print("sender-connected video " + Dotted(ip)); }
    void OnVideoSenderRequestKeyFrame() override { m_print("keyframe-request"); }
    void OnAudioReceiverConnected(std::uint32_t ip) override { m_print("receiver-connected audio " + Dotted(ip)); }
    void OnVideoReceiverConnected(std::uint32_t ip) override { m_print("receiver-connected video " + Dotted(ip)); }
    void OnAudioReceiverData(char*, int) override { ++audio; }
    void OnVideoReceiverData(char*, int len) override
    {
        ++video;
        videoBytes += static_cast<std::uint64_t>(len);
    }
    std::atomic<std::uint64_t> audio{0}, video{0}, videoBytes{0};

private:
    Printer& m_print;
};

CPeerStreams::CPeerStreams(Printer print) : m_print(std::move(print)), m_notify(std::make_unique<CNotify>(m_print)) {}

CPeerStreams::~CPeerStreams()
{
    ReleaseAll();
}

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
    else if (word == "enable") {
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

void CPeerStreams::Stats()
{
    std::uint64_t sent = 0;
    for (IAudioSender* s : m_audioSenders)
        sent += s->GetSentFrameCount();
    m_print("stats audio-received " + std::to_string(m_notify->audio.load()) + " video-received " +
            std::to_string(m_notify->video.load()) + " audio-sent " + std::to_string(sent));
}

void CPeerStreams::ReleaseAll()
{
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
    m_audioReceivers.clear();
    m_videoReceivers.clear();
    m_audioSenders.clear();
    m_videoSenders.clear();
    m_audioChannels.clear();
    m_videoChannels.clear();
}
