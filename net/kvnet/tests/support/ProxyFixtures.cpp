/*
 * Runs proxies for tests, two as external programs and one as a thread in the test process. The
 * external ones take a free port, start the program on it and poll until a connection succeeds, so
 * Ok() covers both steps. The scripted one listens first, then its thread accepts clients and runs
 * the script on them one at a time. Destruction ends the child process or joins the thread.
 */
#include "ProxyFixtures.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace kvnet_test {

bool CChildProcess::Start(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The pointers borrow from argv, which needs at least the program name; the list must end with
    // a null.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) m_pid = -1;
    return rc == 0;
}

void CChildProcess::Stop() {
    // Makes a second Stop harmless and keeps -1 away from kill, where it would address every
    // process we may signal.
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    // Waiting reaps the child, so no zombie stays behind and the port's owner is gone on return.
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

bool WaitListening(std::uint16_t port, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // The probe connection closes at once, as the temporary CFd dies.
        if (ConnectTcp(port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

CTinyProxy::CTinyProxy(std::uint16_t connectPort, const std::string& user,
                       const std::string& password) {
    char dir[] = "/tmp/kvnet-tinyproxy-XXXXXX";
    if (!mkdtemp(dir)) return;
    m_dir = dir;
    m_port = FreeTcpPort();
    const std::string conf = m_dir + "/tinyproxy.conf";
    {
        // The inner scope closes the stream, so the configuration is on disk before the proxy
        // starts.
        std::ofstream out(conf);
        // Run as root it insists on dropping to an account of its own.
        out << "User nobody\nGroup nogroup\n"
            << "Port " << m_port << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
            << "Allow 127.0.0.1\nConnectPort " << connectPort << "\nLogLevel Critical\n";
        if (!user.empty()) out << "BasicAuth " << user << " " << password << "\n";
    }
    m_ok = m_process.Start({"tinyproxy", "-d", "-c", conf}) && WaitListening(m_port);
}

CTinyProxy::~CTinyProxy() {
    m_process.Stop();
    std::error_code ec;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
}

CMicroSocks::CMicroSocks(const std::string& user, const std::string& password) {
    m_port = FreeTcpPort();
    std::vector<std::string> argv = {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(m_port)};
    if (!user.empty()) {
        argv.insert(argv.end(), {"-u", user, "-P", password});
    }
    m_ok = m_process.Start(argv) && WaitListening(m_port);
}

CScriptedProxy::CScriptedProxy(Script script) : m_script(std::move(script)) {
    m_listener = ListenTcp(&m_port);
    m_thread = std::thread([this] {
        while (!m_stop.load()) {
            // The short accept timeout lets the loop look at m_stop about every 50 ms while idle.
            CFd client = AcceptTcp(m_listener, 50);
            if (!client) continue;
            ++m_connections;
            m_script(client);
        }
    });
}

CScriptedProxy::~CScriptedProxy() {
    m_stop.store(true);
    // join also waits for a script still running, so a script has to return by itself.
    m_thread.join();
}

}  // namespace kvnet_test
