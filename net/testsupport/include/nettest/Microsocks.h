#pragma once
// microsocks as a SOCKS5 proxy on a free loopback port, optionally with a
// user name and password (RFC 1929).
#include <cstdint>
#include <string>

#include "nettest/ChildProcess.h"

namespace nettest {

class CMicrosocks {
public:
    CMicrosocks() = default;
    ~CMicrosocks() { Stop(); }

    static bool Available() { return HaveProgram("microsocks"); }
    // An empty user runs it without authentication.
    bool Start(const std::string& user = std::string(), const std::string& password = std::string());
    void Stop() { m_process.Stop(); }
    std::uint16_t Port() const { return m_port; }

private:
    CTempDir m_dir;
    CChildProcess m_process;
    std::uint16_t m_port = 0;
};

}  // namespace nettest
