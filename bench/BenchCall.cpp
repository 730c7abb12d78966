// A one-to-one call's mouth-to-ear latency and video delivery, both sides
// in this process on real PortAudio, through ALSA's pulse plugin to a
// PulseAudio daemon of its own with null sinks.
//
// Mouth to ear: clicks played into sink M are heard by the call's capture
// on M.monitor and played by the peer's voice player into E; the click
// stream records E.monitor. Compared in the same run with the same path
// looped without a call (the voice capture's packets handed straight to a
// voice player), so what the call adds is its send channel, the local
// relay, the stand-in relay and the receive channel with its jitter
// buffer. Bound: the call's median at most 150 ms above the loop's.
//
// Video: while the clicks run, frames of the default size's order (about
// 4 KB) are offered at 15 per second to the send channel as the camera
// would; the ratio of frames handed to the peer's player to frames the
// capture throttle let through must be at least 0.95.
//
// CPU: user and system time over the call phase as a share of one core, for
// the process and for each side: every thread of the process is put with
// the part that started it (the threads that appear as the local relay, the
// stand-in relay, side A's capture and senders, and side B's receivers and
// player are made), its time read from /proc/self/task. What runs on the
// benchmark's own threads (its click stream, the camera's frames, the
// reconnect checks) is shown apart.
//
// Two processes: the same clicks through two mediapeer processes signed in
// to the stand-in servers of this process, each with its own local relay
// and peer-to-peer manager, the sender hearing M.monitor and the receiver
// playing into E on the audio engine (no echo, noise or gain processing):
// once over the direct link the two set up, once through the stand-in
// relay. Each process's CPU is its own user and system time. The same bound
// holds for both paths against the loop.
//
// Exit 1 when a bound is missed or a phase could not run.
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "CallMediaSides.h"
#include "ClickLoop.h"
#include "PeerProcess.h"
#include "interfaces/AudioCtrl.h"
#include "interfaces/ILocalMcuMgr.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/VoiceEngine.h"
#include "standin/StandinHarness.h"
#include "standin/StandinRelay.h"

using namespace clickloop;

namespace {

constexpr int kMeasureSeconds = 9;

class CVoiceLoop : public IVoiceCaptureChannelNotify {
public:
    void OnVoiceCaptureData(const char* data, int length) override
    {
        if (IVoicePlayerChannel* p = player.load())
            p->PlayPacket(data, length);
    }
    std::atomic<IVoicePlayerChannel*> player{nullptr};
};

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The process's threads, by task id.
std::set<int> Tasks()
{
    std::set<int> out;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.')
                out.insert(std::atoi(e->d_name));
        closedir(dir);
    }
    return out;
}

// The user and system time of the thread or process whose stat file that
// is; 0 once it is gone.
double StatCpuSeconds(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line))
        return 0;
    // The fields after the command's closing parenthesis: state is the
    // third of the line, utime and stime the 14th and 15th.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stoull(field);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double TaskCpuSeconds(int tid)
{
    return StatCpuSeconds("/proc/self/task/" + std::to_string(tid) + "/stat");
}

// Threads put with the part of the call that made them.
class CThreadParts {
public:
    // The threads that appeared since the last call belong to part.
    void Claim(const std::string& part)
    {
        for (int tid : Tasks())
            if (!m_part.count(tid))
                m_part[tid] = part;
    }
    void Start()
    {
        Claim("the benchmark");
        m_start.clear();
        m_last.clear();
        for (const auto& [tid, part] : m_part)
            m_start[tid] = TaskCpuSeconds(tid);
    }
    // Reads every thread's time: a thread that ends before Stop keeps
    // what it used until its last reading.
    void Sample()
    {
        for (int tid : Tasks())
            m_last[tid] = std::max(m_last[tid], TaskCpuSeconds(tid));
    }
    // Each part's time since Start; threads new since then are the
    // benchmark's (its click stream).
    std::map<std::string, double> Stop()
    {
        Sample();
        std::map<std::string, double> out;
        for (const auto& [tid, seconds] : m_last) {
            const auto it = m_part.find(tid);
            const std::string part = it == m_part.end() ? "the benchmark" : it->second;
            const auto start = m_start.find(tid);
            out[part] += seconds - (start == m_start.end() ? 0.0 : start->second);
        }
        return out;
    }

private:
    std::map<int, std::string> m_part;
    std::map<int, double> m_start;
    std::map<int, double> m_last;
};

double ProcessCpuSeconds(int pid)
{
    return StatCpuSeconds("/proc/" + std::to_string(pid) + "/stat");
}

struct tagTwoProcessCall {
    Figures figures;
    double cpuA = 0, cpuB = 0;
    // Audio datagrams the stand-in relay carried while the clicks ran.
    std::uint64_t relayed = 0;
    bool ran = false;
};

std::uint64_t RelayedAudio(CStandinHarness& harness)
{
    std::uint64_t n = 0;
    for (std::uint8_t command = 0; command <= 70; ++command)
        for (bool out : {false, true})
            n += harness.Relay().Datagrams(0, command, out);
    return n;
}

// The clicks from alice's process to bob's over the direct link (direct)
// or the stand-in relay.
tagTwoProcessCall RunTwoProcesses(pulsetest::CPulseDaemon& pulse, CStandinHarness& harness, bool direct)
{
    tagTwoProcessCall out;
    pulse.UseSource("M.monitor");
    pulse.UseSink("E");
    CPeerProcess alice, bob;
    std::string sets[2];
    CPeerProcess* peers[2] = {&alice, &bob};
    const char* names[2] = {"alice", "bob"};
    for (int i = 0; i < 2; ++i) {
        const CDemoAccount account = CStandinHarness::Demo(names[i]);
        if (!peers[i]->Start({MEDIAPEER_PATH, "127.0.0.1", std::to_string(harness.NodePort()), account.username,
                              account.password, CStandinHarness::DemoDomain(), harness.VersionText()}) ||
            peers[i]->WaitLine("login 0 ").empty() || peers[i]->WaitLine("relay ").empty())
            return out;
        const std::size_t from = peers[i]->LineCount();
        peers[i]->Send("mcu");
        const std::string line = peers[i]->WaitLine("mcu 127.", from);
        sets[i] = line.empty() ? std::string() : line.substr(4);
    }
    const std::uint32_t aliceUid = CStandinHarness::Demo("alice").uid;
    alice.Send("channel audio 81");
    if (!direct) {
        alice.Send("send audio udp 81 " + sets[0]);
        if (alice.WaitLine("sender-connected audio").empty())
            return out;
    }
    std::size_t from = bob.LineCount();
    bob.Send(direct ? "receive audio p2p 81 " + std::to_string(aliceUid)
                    : "receive audio udp 81 " + sets[0] + " " + sets[1]);
    const bool connected = WaitUntil(
        [&] {
            const std::size_t at = bob.LineCount();
            bob.Send("poll");
            bob.WaitLine("poll ", at);
            return !bob.WaitLine("receiver-connected audio", from, 1).empty();
        },
        15000);
    if (!connected)
        return out;
    alice.Send("tone send device");
    bob.Send("tone play device");
    if (alice.WaitLine("tone sending").empty() || bob.WaitLine("tone playing").empty())
        return out;
    const int pids[2] = {alice.Pid(), bob.Pid()};
    const double a0 = ProcessCpuSeconds(pids[0]), b0 = ProcessCpuSeconds(pids[1]);
    const auto wall0 = Clock::now();
    const std::uint64_t relayed0 = RelayedAudio(harness);
    out.figures = RunClicks(pulse, "E.monitor", kMeasureSeconds, [&] {
        bob.Send("poll");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    out.cpuA = (ProcessCpuSeconds(pids[0]) - a0) / wall;
    out.cpuB = (ProcessCpuSeconds(pids[1]) - b0) / wall;
    out.relayed = RelayedAudio(harness) - relayed0;
    out.ran = true;
    for (CPeerProcess* p : peers) {
        p->Send("tone stop");
        p->Send("quit");
        p->Finish();
    }
    return out;
}

void StartEngine(pulsetest::CPulseDaemon& pulse)
{
    pulse.UseSink("E");
    pulse.UseSource("M.monitor");
    InitVoiceEngine();
    InitAudioIO(false);
    EnableAudioAEC(false);
    EnableAudioNS(false);
    EnableAudioAGC(false);
}

void StopEngine()
{
    UnInitAudioIO();
    UnInitVoiceEngine();
}

}  // namespace

int main()
{
    if (!pulsetest::HavePulseAudio()) {
        std::printf("pulseaudio is not installed: nothing measured\n");
        return 1;
    }
    pulsetest::CPulseDaemon pulse({"M", "E"});
    if (!pulse.Running()) {
        std::printf("%s\n", pulse.Error().c_str());
        return 1;
    }
    Pa_Initialize();
    std::printf("Mouth to ear of a call (16000 Hz, Speex wide band):\n");
    const Figures own = RunClicks(pulse, "M.monitor", kMeasureSeconds);
    Print("own loop, M into M.monitor", own, own.median);

    Figures loop;
    {
        StartEngine(pulse);
        CVoiceLoop voice;
        IVoicePlayerChannel* player = CreateVoicePlayerChannel();
        voice.player = player;
        IVoiceCaptureChannel* capture = CreateVoiceCaptureChannel(voice);
        if (player && capture)
            loop = RunClicks(pulse, "E.monitor", kMeasureSeconds);
        if (capture)
            capture->Release();
        voice.player = nullptr;
        if (player)
            player->Release();
        StopEngine();
    }
    Print("voice engine looped, no call", loop, own.median);

    Figures call;
    std::uint32_t offered = 0;
    std::uint32_t shown = 0;
    double cpuShare = 0;
    std::map<std::string, double> partShares;
    bool callRan = false;
    {
        CThreadParts parts;
        parts.Claim("the benchmark");
        StartEngine(pulse);
        parts.Claim("the voice engine");
        ILocalMcuMgr* local = CreateLocalMcuMgr(0);
        parts.Claim("the local relay");
        CStandinRelay relay;
        CRelaySettings settings;
        std::string error;
        const bool relayStarted = local && relay.Start(settings, error);
        parts.Claim("the stand-in relay");
        if (relayStarted) {
            const std::uint16_t portA = relay.OpenEndpoint(1, 1);
            const std::uint16_t portB = relay.OpenEndpoint(2, 2);
            calltest::CMediaWithoutScreen media;
            calltest::CSender a(media, {{calltest::Relay(portA)}});
            calltest::CReceiver b(media, {{calltest::Relay(portB)}});
            int window = 0;
            const bool aStarted = a.StartAudioCapture() && a.StartAudioSender() && a.StartVideoSender();
            parts.Claim("side A");
            if (aStarted &&
                b.Open(reinterpret_cast<wxWindow*>(&window), a.GetAudioChannelID(), a.GetVideoChannelID(), 1, 2)) {
                auto pump = [&] {
                    a.CheckReconnect();
                    b.CheckReconnect();
                    b.SetAudioMCU(0, a.GetAudioMCU());
                    b.SetVideoMCU(0, a.GetVideoMCU());
                };
                // The peer's player opens its stream with its first packet:
                // on E, before the click stream takes the routing.
                const auto warm = Clock::now() + std::chrono::seconds(10);
                while (!b.GetVoicePlayer() && Clock::now() < warm) {
                    pump();
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                callRan = b.GetVoicePlayer() != nullptr;
                parts.Claim("side B");
                std::vector<std::uint8_t> frame(4096, 0x5A);
                std::uint16_t sequence = 0;
                auto nextFrame = Clock::now();
                auto nextSample = Clock::now();
                const std::uint32_t shownBefore = b.GetVideoFrameCount();
                const double cpu0 = CpuSeconds();
                const auto wall0 = Clock::now();
                parts.Start();
                if (callRan)
                    call = RunClicks(pulse, "E.monitor", kMeasureSeconds, [&] {
                        pump();
                        if (Clock::now() >= nextSample) {
                            nextSample += std::chrono::milliseconds(200);
                            parts.Sample();
                        }
                        while (Clock::now() >= nextFrame) {
                            nextFrame += std::chrono::milliseconds(1000 / 15);
                            if (!a.IsVideoCapEnable())
                                continue;
                            ++sequence;
                            frame[0] = sequence % 30 == 1 ? 1 : 0;
                            frame[1] = static_cast<std::uint8_t>(sequence >> 8);
                            frame[2] = static_cast<std::uint8_t>(sequence);
                            a.OnVideoCapData(frame.data(), static_cast<std::uint32_t>(frame.size()));
                            ++offered;
                        }
                    });
                const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
                cpuShare = (CpuSeconds() - cpu0) / wall;
                for (const auto& [part, seconds] : parts.Stop())
                    partShares[part] = seconds / wall;
                // The last frames in flight arrive.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                shown = b.GetVideoFrameCount() - shownBefore;
            }
            b.Close();
            a.Release();
            relay.Stop();
        } else {
            std::printf("  the relay did not start: %s\n", error.c_str());
        }
        if (local)
            local->ReleaseConnections();
        StopEngine();
    }
    Print("call through the stand-in relay", call, own.median);
    const double added = call.median - loop.median;
    const bool latencyRan = callRan && own.clicks > 5 && loop.clicks > 5 && call.clicks > 5;
    const bool latencyMet = latencyRan && added <= 150;
    std::printf("  bound, the call over the loop <= 150 ms: %.1f ms, %s\n", added, latencyMet ? "met" : "NOT met");
    const double ratio = offered ? static_cast<double>(shown) / offered : 0.0;
    const bool videoMet = offered > 50 && ratio >= 0.95;
    std::printf("Video: %u frames shown of %u captured: %.3f (bound 0.95), %s\n", shown, offered, ratio,
                videoMet ? "met" : "NOT met");
    std::printf("CPU during the call, share of one core: the process %.1f%%\n", cpuShare * 100);
    for (const auto& [part, share] : partShares)
        std::printf("  %s: %.1f%%\n", part.c_str(), share * 100);

    std::printf("Two processes, each signed in with its own local relay (audio engine, no processing):\n");
    bool twoMet = true;
    CStandinHarness harness;
    if (!harness.Start()) {
        std::printf("  the stand-in servers did not start: %s\n", harness.LastError().c_str());
        twoMet = false;
    } else {
        for (bool direct : {true, false}) {
            const tagTwoProcessCall two = RunTwoProcesses(pulse, harness, direct);
            const char* what = direct ? "over the direct link" : "through the stand-in relay";
            if (!two.ran || two.figures.clicks <= 5) {
                std::printf("  %s: did not run\n", what);
                twoMet = false;
                continue;
            }
            Print(what, two.figures, own.median);
            const double over = two.figures.median - loop.median;
            // The direct path's sound must not have taken the relay.
            const bool met = over <= 150 && (!direct || two.relayed == 0);
            std::printf("    audio datagrams through the stand-in relay meanwhile: %llu\n",
                        static_cast<unsigned long long>(two.relayed));
            twoMet = twoMet && met;
            std::printf("    over the loop %.1f ms (bound 150), %s; CPU of one core: sender %.1f%%, receiver %.1f%%\n",
                        over, met ? "met" : "NOT met", two.cpuA * 100, two.cpuB * 100);
        }
        harness.Stop();
    }
    Pa_Terminate();
    return latencyMet && videoMet && twoMet ? 0 : 1;
}
