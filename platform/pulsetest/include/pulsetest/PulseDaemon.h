#pragma once
// A PulseAudio sound server of the test's own: a user-mode daemon with
// null sinks, in a private runtime folder, so that tests run side by side
// (ctest -j) without hearing each other or a desktop's server. Programs of
// this process (PortAudio through ALSA's pulse plugin, pactl, parec) reach
// it once it runs; each sink NAME has its monitor source "NAME.monitor".
//
//     KV_REQUIRE_PULSEAUDIO();                 // skips when not installed
//     pulsetest::CPulseDaemon pulse({"A", "B"});
//     ASSERT_TRUE(pulse.Running()) << pulse.Error();
//     pulse.UseSink("A");                      // where playback goes
//     pulse.UseSource("A.monitor");            // what capture hears
//
// One daemon per test process (the routing is the process's environment).
// The destructor stops it by its process id and removes the folder.
#include "codectest/CodecPeer.h"
#include "nettest/ChildProcess.h"

#include <string>
#include <vector>

namespace pulsetest {

// True when the pulseaudio and pactl programs are installed.
bool HavePulseAudio();

class CPulseDaemon {
public:
    // Starts the daemon with one null sink per name, each of the given rate
    // and channel count (16-bit), the first as default sink and its monitor
    // as default source; waits until it answers (at most 10 s).
    explicit CPulseDaemon(const std::vector<std::string>& sinks, int rate = 16000, int channels = 1);
    ~CPulseDaemon();
    CPulseDaemon(const CPulseDaemon&) = delete;
    CPulseDaemon& operator=(const CPulseDaemon&) = delete;

    bool Running() const { return m_running; }
    // Why it does not run, with the daemon's own log.
    const std::string& Error() const { return m_error; }
    const std::string& Folder() const { return m_folder.Path(); }
    // What the daemon has written so far, for a failing test's message.
    std::string Log() const;

    // Streams this process opens from now on play into sink / record from
    // source (PULSE_SINK, PULSE_SOURCE).
    void UseSink(const std::string& sink);
    void UseSource(const std::string& source);

    // pactl with these arguments, against this daemon.
    codectest::RunResult Pactl(const std::vector<std::string>& args) const;
    // Lines of "pactl list short <what>" (sinks, sources, sink-inputs,
    // source-outputs, ...).
    std::vector<std::string> ListShort(const std::string& what) const;

private:
    nettest::CTempDir m_folder;
    nettest::CChildProcess m_daemon;
    bool m_running = false;
    std::string m_error;
};

}  // namespace pulsetest

#define KV_REQUIRE_PULSEAUDIO()                                                                 \
    do {                                                                                        \
        if (!pulsetest::HavePulseAudio())                                                       \
            GTEST_SKIP() << "pulseaudio is not installed (Debian packages pulseaudio, "         \
                            "pulseaudio-utils, libasound2-plugins): the sound test cannot run"; \
    } while (0)
