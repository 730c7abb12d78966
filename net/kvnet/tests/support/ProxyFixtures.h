#pragma once
// Proxies for the client tests, all on loopback ports chosen at start: the
// Debian tinyproxy (HTTP CONNECT, optionally with Basic authorisation) and
// microsocks (SOCKS5, optionally with user and password), run as child
// processes, and a scripted proxy of our own for what the real ones cannot
// be made to do (replies split byte by byte, malformed replies, silence).
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackPeer.h"

namespace kvnet_test {

// A child process, ended with SIGTERM by its pid when the object goes.
class CChildProcess {
public:
    CChildProcess() = default;
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;
    ~CChildProcess() { Stop(); }
    bool Start(const std::vector<std::string>& argv);
    void Stop();

private:
    pid_t m_pid = -1;
};

// Waits until something accepts connections on 127.0.0.1:port.
bool WaitListening(std::uint16_t port, int timeoutMs = 5000);

class CTinyProxy {
public:
    // Lets CONNECT reach only connectPort; with a user, demands Basic
    // authorisation. Ok() tells whether it came up.
    CTinyProxy(std::uint16_t connectPort, const std::string& user = "",
               const std::string& password = "");
    ~CTinyProxy();
    bool Ok() const { return m_ok; }
    std::uint16_t Port() const { return m_port; }

private:
    std::string m_dir;
    std::uint16_t m_port = 0;
    bool m_ok = false;
    CChildProcess m_process;
};

class CMicroSocks {
public:
    CMicroSocks(const std::string& user = "", const std::string& password = "");
    bool Ok() const { return m_ok; }
    std::uint16_t Port() const { return m_port; }

private:
    std::uint16_t m_port = 0;
    bool m_ok = false;
    CChildProcess m_process;
};

// Accepts connections one after another and runs the script on each.
class CScriptedProxy {
public:
    using Script = std::function<void(CFd& client)>;
    explicit CScriptedProxy(Script script);
    ~CScriptedProxy();
    std::uint16_t Port() const { return m_port; }
    int Connections() const { return m_connections.load(); }

private:
    Script m_script;
    CFd m_listener;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

}  // namespace kvnet_test
