/*
 * Drives file and desktop channels from text commands and measures what passes through them.
 * Command dispatches on the first word: channels are made first and kept by id, then senders and
 * receivers are attached to them, and each of these uses its channel as its notification target,
 * so the channel must outlive it. SendFile feeds a generated file from its own thread, paced by
 * the acknowledgements that receiving channels send back. m_mutex guards the channel maps and the
 * lists of ends, while each file channel has a lock of its own for its receive totals. ReleaseAll
 * stops the feeder, then releases the ends, then the channels.
 */
#include "PeerFileStreams.h"

#include <chrono>
#include <cstdio>
#include <functional>

#include "PeerLine.h"
#include "media/DesktopChannel.h"
#include "media/FileChannel.h"
#include "media/IDesktopReceiver.h"
#include "media/IDesktopSender.h"
#include "media/IFileReceiver.h"
#include "media/IFileSender.h"

namespace {

constexpr std::size_t kFrame = 64 * 1024;
// Frames fed and not yet acknowledged by the receiving side: 2 MiB, well
// under what a relay queues for one sink, so that the feeder, not a relay,
// sets the pace, as the session window's transfers do with their requests.
constexpr int kAckWindow = 32;

using peerline::Dotted;
using peerline::Proxy;
using peerline::ReadProxy;
using peerline::ReadSet;
using peerline::Set;

// FNV-1a over every byte, as both sides compute it.
struct Checksum {
    std::uint64_t value = 1469598103934665603ull;
    // The sum depends on the bytes and their order, not on how they are cut up, so the two sides
    // agree even if their calls cover pieces of different sizes.
    void Add(const char* data, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            value ^= static_cast<unsigned char>(data[i]);
            value *= 1099511628211ull;
        }
    }
    std::string Hex() const
    {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
        return text;
    }
};

// The file's bytes: a fixed pseudo-random sequence.
void FillFrame(std::string& frame, std::uint32_t& state)
{
    // The state is carried from frame to frame by the caller, so the sequence runs on across frame
    // borders. The multiplication wraps modulo 2^32, and the top byte is taken because the low
    // bits of such a generator repeat quickly. From state 7 the next state is 3429651764, which
    // gives the byte 204.
    for (char& c : frame) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
}

}  // namespace

// A file channel: as the owner it counts the far ends' acknowledgements; as
// a receiving side it checksums what its receivers deliver and acknowledges
// each frame upstream.
class CPeerFileStreams::CFile : public CFileChannel, public IFileReceiverNotify, public IFileSenderNotify {
public:
    CFile(std::uint32_t id, Printer print) : CFileChannel(id), m_print(std::move(print)) {}
    void OnFileSinkData(const void*, int len) override
    {
        // An acknowledgement is known by its length alone, the eight bytes of "file-ack"; data of
        // another length is ignored.
        if (len == 8)
            ++acks;
    }
    void OnFileReceiverData(const char* data, int len) override
    {
        {
            // Sum and count change under one lock, so Stats can't report one without the other.
            // The inner scope ends before the acknowledgement goes out, so the lock isn't held
            // while the channel sends.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sum.Add(data, static_cast<std::size_t>(len));
            received += static_cast<std::uint64_t>(len);
        }
        // One acknowledgement for each delivery, whatever its size; the feeder's window counts
        // frames, not bytes.
        OnFileChannelData("file-ack", 8);
    }
    void OnFileReceiverConnected(std::uint32_t ip) override { m_print("receiver-connected file " + Dotted(ip)); }
    void OnFileSenderConnected(std::uint32_t ip) override { m_print("sender-connected file " + Dotted(ip)); }
    std::string Stats()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return "fstats " + std::to_string(GetFileChannelID()) + " received " + std::to_string(received) + " checksum " +
               m_sum.Hex() + " acks " + std::to_string(acks.load());
    }
    // Atomic because the feeder thread reads it in its pacing loop without taking the channel's
    // lock.
    std::atomic<int> acks{0};

private:
    Printer m_print;
    std::mutex m_mutex;
    Checksum m_sum;
    std::uint64_t received = 0;
};

class CPeerFileStreams::CDesktop : public CDesktopChannel, public IDesktopReceiverNotify, public IDesktopSenderNotify {
public:
    CDesktop(std::uint32_t id, Printer print) : CDesktopChannel(id), m_print(std::move(print)) {}
    void OnDesktopSinkData(const void*, int) override {}
    // Only the number of deliveries matters here; the content isn't checked.
    void OnDesktopReceiverData(const char*, int) override { ++frames; }
    void OnDesktopReceiverConnected(std::uint32_t ip) override { m_print("receiver-connected desktop " + Dotted(ip)); }
    void OnDesktopSenderConnected(std::uint32_t ip) override { m_print("sender-connected desktop " + Dotted(ip)); }
    std::string Stats()
    {
        return "dstats " + std::to_string(GetDesktopChannelID()) + " frames " + std::to_string(frames.load()) +
               " sinks " + std::to_string(GetDesktopSinkCount());
    }
    std::atomic<int> frames{0};

private:
    Printer m_print;
};

// The ends are held as raw pointers and are given up through ReleaseConnections, not through
// delete. Dropping an entry without that call would lose the only pointer to it kept here.
struct CPeerFileStreams::CEnds {
    std::vector<IFileSender*> fileSenders;
    // The channel id lets ReleaseChannel find the senders that belong to one desktop channel.
    std::vector<std::pair<std::uint32_t, IDesktopSender*>> desktopSenders;  // with their channel
    std::vector<IFileReceiver*> fileReceivers;
    std::vector<IDesktopReceiver*> desktopReceivers;
};

CPeerFileStreams::CPeerFileStreams(Printer print) : m_print(std::move(print)), m_ends(std::make_unique<CEnds>()) {}

CPeerFileStreams::~CPeerFileStreams()
{
    ReleaseAll();
}

// Returns false only for a word it doesn't know, so the caller can try it elsewhere; a known
// command that fails still returns true and reports through its printed line.
bool CPeerFileStreams::Command(const std::string& word, std::istringstream& in)
{
    if (word == "fchannel")
        MakeChannel(in);
    else if (word == "fsend")
        MakeSender(in);
    else if (word == "freceive")
        MakeReceiver(in);
    else if (word == "sendfile")
        SendFile(in);
    else if (word == "desktop-feed") {
        std::uint32_t id = 0;
        int count = 0;
        in >> id >> count;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_desktops.find(id);
        const std::string update(3000, 'u');
        // An unknown channel feeds nothing, and a missing or unreadable count reads as 0; the
        // reply is printed either way. Each round feeds the same 3000 bytes.
        for (int i = 0; it != m_desktops.end() && i < count; ++i)
            it->second->OnDesktopChannelData(update.data(), static_cast<int>(update.size()));
        m_print("desktop-fed " + std::to_string(id));
    } else if (word == "fstats") {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& f : m_files)
            m_print(f.second->Stats());
        for (auto& d : m_desktops)
            m_print(d.second->Stats());
        // The number of lines before this depends on how many channels exist, so a reader of the
        // output needs this end mark.
        m_print("fstats end");
    } else if (word == "fpoll")
        Poll();
    else if (word == "frelease-receiver")
        ReleaseReceiver(in);
    else if (word == "frelease-channel")
        ReleaseChannel(in);
    else if (word == "frelease") {
        // ReleaseAll takes m_mutex itself, so it has to be called without the lock: std::mutex
        // can't be locked twice by one thread.
        ReleaseAll();
        m_print("freleased");
    } else
        return false;
    return true;
}

void CPeerFileStreams::MakeChannel(std::istringstream& in)
{
    std::string medium;
    std::uint32_t id = 0;
    in >> medium >> id;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Any medium other than "file" makes a desktop channel.
    if (medium == "file") {
        auto file = std::make_unique<CFile>(id, m_print);
        file->Connect();
        // A channel replaced under the same id is set aside, not destroyed: ends made earlier
        // still hold a reference to it, and the feeder may be using its pointer. ReleaseAll
        // destroys it later.
        if (auto it = m_files.find(id); it != m_files.end())
            m_oldFiles.push_back(std::move(it->second));
        m_files[id] = std::move(file);
    } else {
        auto desktop = std::make_unique<CDesktop>(id, m_print);
        desktop->Connect();
        if (auto it = m_desktops.find(id); it != m_desktops.end())
            m_oldDesktops.push_back(std::move(it->second));
        m_desktops[id] = std::move(desktop);
    }
    m_print("channel " + medium + " " + std::to_string(id));
}

void CPeerFileStreams::MakeSender(std::istringstream& in)
{
    std::string medium, transport;
    std::uint32_t channel = 0;
    in >> medium >> transport >> channel;
    const Set s = ReadSet(in);
    // Read for both transports, though only TCP uses it.
    const Proxy p = ReadProxy(in);
    std::lock_guard<std::mutex> lock(m_mutex);
    bool made = false;
    // The count test comes before the lookup because operator[] on a missing id would insert an
    // empty pointer, which the next line would dereference.
    if (medium == "file" && m_files.count(channel)) {
        CFile& notify = *m_files[channel];
        // Any transport word other than "udp" is taken as TCP.
        IFileSender* sender = transport == "udp"
                                  ? CreateFileSenderUDP(notify, channel, s.ip[0], s.ip[1], s.ip[2], s.port)
                                  : CreateFileSenderTCP(notify, channel, s.ip[0], s.ip[1], s.ip[2], s.port, p.type,
                                                        p.host.c_str(), p.port, p.user.c_str(), p.password.c_str());
        if ((made = sender != nullptr))
            m_ends->fileSenders.push_back(sender);
    } else if (medium == "desktop" && m_desktops.count(channel)) {
        CDesktop& notify = *m_desktops[channel];
        IDesktopSender* sender =
            transport == "udp" ? CreateDesktopSenderUDP(notify, channel, s.ip[0], s.ip[1], s.ip[2], s.port)
                               : CreateDesktopSenderTCP(notify, channel, s.ip[0], s.ip[1], s.ip[2], s.port, p.type,
                                                        p.host.c_str(), p.port, p.user.c_str(), p.password.c_str());
        if ((made = sender != nullptr))
            m_ends->desktopSenders.emplace_back(channel, sender);
    }
    m_print(made ? "sender made" : "error no sender");
}

void CPeerFileStreams::MakeReceiver(std::istringstream& in)
{
    std::string medium, transport;
    std::uint32_t channel = 0;
    in >> medium >> transport >> channel;
    std::uint32_t peer = 0;
    Set a, b;
    Proxy p;
    // The p2p kinds name only a peer id; the others are followed by two address sets and a proxy,
    // which have to be read in this order.
    if (transport == "p2p" || transport == "p2ptcp") {
        in >> peer;
    } else {
        a = ReadSet(in);
        b = ReadSet(in);
        p = ReadProxy(in);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    bool made = false;
    if (medium == "file" && m_files.count(channel)) {
        CFile& n = *m_files[channel];
        IFileReceiver* r = nullptr;
        if (transport == "p2p")
            r = CreateFileReceiverP2P(n, channel, peer);
        else if (transport == "p2ptcp")
            r = CreateFileReceiverP2PTCP(n, channel, peer);
        else if (transport == "udp")
            r = CreateFileReceiverUDP(n, channel, a.ip[0], a.ip[1], a.ip[2], a.port, b.ip[0], b.ip[1], b.ip[2], b.port,
                                      false);
        else
            r = CreateFileReceiverTCP(n, channel, a.ip[0], a.ip[1], a.ip[2], a.port, b.ip[0], b.ip[1], b.ip[2], b.port,
                                      p.type, p.host.c_str(), p.port, p.user.c_str(), p.password.c_str());
        if ((made = r != nullptr))
            m_ends->fileReceivers.push_back(r);
    } else if (medium == "desktop" && m_desktops.count(channel)) {
        CDesktop& n = *m_desktops[channel];
        IDesktopReceiver* r = nullptr;
        if (transport == "p2p")
            r = CreateDesktopReceiverP2P(n, channel, peer);
        else if (transport == "p2ptcp")
            r = CreateDesktopReceiverP2PTCP(n, channel, peer);
        else if (transport == "udp")
            r = CreateDesktopReceiverUDP(n, channel, a.ip[0], a.ip[1], a.ip[2], a.port, b.ip[0], b.ip[1], b.ip[2],
                                         b.port, false);
        else
            r = CreateDesktopReceiverTCP(n, channel, a.ip[0], a.ip[1], a.ip[2], a.port, b.ip[0], b.ip[1], b.ip[2],
                                         b.port, p.type, p.host.c_str(), p.port, p.user.c_str(), p.password.c_str());
        if ((made = r != nullptr))
            m_ends->desktopReceivers.push_back(r);
    }
    // The number counts file and desktop receivers together, whereas ReleaseReceiver counts within
    // one medium. With two file receivers held, the first desktop one prints 3 but is released as
    // "desktop 1".
    m_print(made ? "receiver made " + std::to_string(m_ends->fileReceivers.size() + m_ends->desktopReceivers.size())
                 : "error no receiver");
}

// Feeds the file on a thread of its own, so that the command loop goes on;
// every poll of the senders happens there too.
void CPeerFileStreams::SendFile(std::istringstream& in)
{
    std::uint32_t id = 0;
    std::uint64_t bytes = 0;
    in >> id >> bytes;
    // The pointer is used after the lock is gone. It stays valid because a replaced file channel
    // is set aside and ReleaseAll joins the feeder before it clears either list.
    CFile* file = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_files.find(id);
        file = it == m_files.end() ? nullptr : it->second.get();
    }
    if (!file) {
        m_print("error no file channel");
        return;
    }
    // One file at a time: the one before has been sent in full.
    if (m_feeder.joinable())
        m_feeder.join();
    // Cleared only after the join, since an earlier ReleaseAll leaves it true and the new feeder
    // would then end at once.
    m_stop = false;
    // The locals are captured by value because this function returns while the thread is still
    // running.
    m_feeder = std::thread([this, file, bytes, id] {
        Checksum sum;
        // A fixed start, so a given length has the same bytes and checksum on every run.
        std::uint32_t state = 7;
        std::string frame(kFrame, '\0');
        std::uint64_t fed = 0;
        int frames = 0;
        // The channel's acknowledgement count goes on from file to file, so only the growth since
        // this point belongs to this one.
        const int acked = file->acks.load();
        while (fed < bytes && !m_stop.load()) {
            // Waits while 32 frames are unacknowledged or the channel itself buffers four. With
            // acked at 100 and 40 frames fed, a count of 108 leaves 32 open and waits; 109 leaves
            // 31 and lets the next frame go. The wait returns to the loop condition, so a stop
            // request ends it even if no acknowledgement comes.
            if (frames - (file->acks.load() - acked) >= kAckWindow || file->GetBufferingFrameCount() >= 4) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // The last frame is cut to what is left: 150000 bytes go as 65536, 65536 and 18928.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kFrame, bytes - fed));
            frame.resize(n);
            FillFrame(frame, state);
            sum.Add(frame.data(), n);
            file->OnFileChannelData(frame.data(), static_cast<int>(n));
            fed += n;
            ++frames;
        }
        // Printed once the last frame is handed to the channel, not once it is acknowledged. After
        // a stop, the count and checksum cover just the part that was fed.
        m_print("sent-file " + std::to_string(id) + " " + std::to_string(fed) + " " + sum.Hex());
    });
    m_print("sending-file " + std::to_string(id));
}

// Adds up the ends of all four lists that report themselves disconnected; it releases none of
// them, so they are counted again at the next poll.
void CPeerFileStreams::Poll()
{
    int disconnected = 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (IFileSender* s : m_ends->fileSenders)
        disconnected += s->IsDisconnected();
    for (auto& s : m_ends->desktopSenders)
        disconnected += s.second->IsDisconnected();
    for (IFileReceiver* r : m_ends->fileReceivers)
        disconnected += r->IsDisconnected();
    for (IDesktopReceiver* r : m_ends->desktopReceivers)
        disconnected += r->IsDisconnected();
    m_print("fpoll " + std::to_string(disconnected));
}

// "frelease-receiver desktop <n>": the n-th desktop receiver made (from 1).
void CPeerFileStreams::ReleaseReceiver(std::istringstream& in)
{
    std::string medium;
    std::size_t n = 0;
    in >> medium >> n;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The range test also covers a missing or unreadable number, which reads as 0. The reply is
    // the same whether or not a receiver matched.
    if (medium == "desktop" && n >= 1 && n <= m_ends->desktopReceivers.size() && m_ends->desktopReceivers[n - 1]) {
        m_ends->desktopReceivers[n - 1]->ReleaseConnections();
        // Later receivers move down one place, so n is a position among those still held: after
        // "desktop 1" is released, the former second is the new first.
        m_ends->desktopReceivers.erase(m_ends->desktopReceivers.begin() + static_cast<std::ptrdiff_t>(n - 1));
    } else if (medium == "file" && n >= 1 && n <= m_ends->fileReceivers.size()) {
        m_ends->fileReceivers[n - 1]->ReleaseConnections();
        m_ends->fileReceivers.erase(m_ends->fileReceivers.begin() + static_cast<std::ptrdiff_t>(n - 1));
    }
    m_print("receiver released");
}

// Releases a desktop channel and the senders on it (its viewers elsewhere
// see the share end).
void CPeerFileStreams::ReleaseChannel(std::istringstream& in)
{
    std::uint32_t id = 0;
    in >> id;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_desktops.find(id);
    if (it != m_desktops.end()) {
        // erase returns the iterator after the removed entry, so the loop steps forward itself
        // only when it keeps one.
        for (auto s = m_ends->desktopSenders.begin(); s != m_ends->desktopSenders.end();) {
            if (s->first != id) {
                ++s;
                continue;
            }
            // Senders go before their channel because they hold a reference to it for
            // notifications.
            s->second->ReleaseConnections();
            s = m_ends->desktopSenders.erase(s);
        }
        it->second->ReleaseConnections();
        m_desktops.erase(it);
    }
    m_print("channel released " + std::to_string(id));
}

void CPeerFileStreams::ReleaseAll()
{
    // The feeder works on a channel's raw pointer, so it has to be stopped and joined before
    // anything is released. The flag ends its loop early; without it the join would wait for the
    // whole file.
    m_stop = true;
    if (m_feeder.joinable())
        m_feeder.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Ends are released while the channels they notify still exist.
    for (IFileReceiver* r : m_ends->fileReceivers)
        r->ReleaseConnections();
    for (IDesktopReceiver* r : m_ends->desktopReceivers)
        r->ReleaseConnections();
    for (IFileSender* s : m_ends->fileSenders)
        s->ReleaseConnections();
    for (auto& s : m_ends->desktopSenders)
        s.second->ReleaseConnections();
    *m_ends = CEnds();
    for (auto& f : m_files)
        f.second->ReleaseConnections();
    for (auto& d : m_desktops)
        d.second->ReleaseConnections();
    // Channels are destroyed last, with the replaced ones after the current ones. Everything is
    // empty afterwards, so a second call, such as the destructor's after "frelease", finds nothing
    // to do.
    m_files.clear();
    m_desktops.clear();
    m_oldFiles.clear();
    m_oldDesktops.clear();
}
