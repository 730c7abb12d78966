#include "pulsetest/PulseDaemon.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace pulsetest {

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

bool HavePulseAudio()
{
    return nettest::HaveProgram("pulseaudio") && nettest::HaveProgram("pactl");
}

CPulseDaemon::CPulseDaemon(const std::vector<std::string>& sinks, int rate, int channels)
{
    const std::string socket = m_folder.File("pulse/native");
    std::error_code error;
    std::filesystem::create_directories(m_folder.File("pulse"), error);

    std::ofstream script(m_folder.File("daemon.pa"));
    script << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket << "\n";
    for (const std::string& sink : sinks)
        script << "load-module module-null-sink sink_name=" << sink << " rate=" << rate << " channels=" << channels
               << " format=s16le\n";
    if (!sinks.empty())
        script << "set-default-sink " << sinks.front() << "\nset-default-source " << sinks.front() << ".monitor\n";
    script.close();

    // This process and the programs it starts reach this daemon only.
    ::setenv("XDG_RUNTIME_DIR", m_folder.Path().c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    ::setenv("PULSE_COOKIE", m_folder.File("cookie").c_str(), 1);
    ::unsetenv("PULSE_SINK");
    ::unsetenv("PULSE_SOURCE");

    // The daemon keeps its state under HOME: the private folder, not the
    // user's. Sound travels over the socket, not shared memory: Debian's
    // daemon now and then aborts on a memfd block a client hands it ("Cannot
    // send block reference with non-registered memfd ID", then an assertion
    // in its memory-block statistics) when several streams come and go.
    const std::string log = m_folder.File("daemon.log");
    if (!m_daemon.Start({"env", "HOME=" + m_folder.Path(), "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                         "--use-pid-file=no", "--system=no", "--disallow-exit=yes", "--disable-shm=yes",
                         "--log-target=stderr", "-F", m_folder.File("daemon.pa")},
                        log)) {
        m_error = "cannot start pulseaudio";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Pactl({"info"}).exitCode == 0) {
            m_running = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_error = "pulseaudio did not answer within 10 s:\n" + ReadAll(log);
}

CPulseDaemon::~CPulseDaemon()
{
    m_daemon.Stop();
}

std::string CPulseDaemon::Log() const
{
    return ReadAll(m_folder.File("daemon.log"));
}

void CPulseDaemon::UseSink(const std::string& sink)
{
    ::setenv("PULSE_SINK", sink.c_str(), 1);
}

void CPulseDaemon::UseSource(const std::string& source)
{
    ::setenv("PULSE_SOURCE", source.c_str(), 1);
}

codectest::RunResult CPulseDaemon::Pactl(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv{"pactl"};
    argv.insert(argv.end(), args.begin(), args.end());
    return codectest::Run(argv);
}

std::vector<std::string> CPulseDaemon::ListShort(const std::string& what) const
{
    std::vector<std::string> lines;
    std::istringstream text(Pactl({"list", "short", what}).out);
    for (std::string line; std::getline(text, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

}  // namespace pulsetest
