#pragma once
// tinyproxy as an HTTP CONNECT proxy on a free loopback port. tinyproxy 1.11
// answers 407 to a request without credentials when BasicAuth is set and 401
// to wrong ones.
#include <cstdint>
#include <string>
#include <vector>

#include "nettest/ChildProcess.h"

namespace nettest {

class CTinyproxy {
public:
    struct Options {
        std::string user;      // empty: no BasicAuth
        std::string password;
        std::vector<std::uint16_t> connectPorts;  // target ports CONNECT may reach
    };

    CTinyproxy() = default;
    ~CTinyproxy() { Stop(); }

    static bool Available() { return HaveProgram("tinyproxy"); }
    // Writes the configuration, starts tinyproxy and waits until it listens.
    bool Start(const Options& options);
    void Stop() { m_process.Stop(); }
    std::uint16_t Port() const { return m_port; }
    // tinyproxy's own output, for a failing test's message.
    std::string Log() const;

private:
    CTempDir m_dir;
    CChildProcess m_process;
    std::uint16_t m_port = 0;
};

}  // namespace nettest
