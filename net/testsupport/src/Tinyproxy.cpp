#include "nettest/Tinyproxy.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "nettest/LoopbackPort.h"

namespace nettest {

bool CTinyproxy::Start(const Options& options)
{
    if (m_dir.Path().empty())
        return false;
    for (int tries = 0; tries < 3; ++tries) {
        m_port = FreeLoopbackPort();
        {
            // The inner block closes the stream, so the whole configuration is on disk before
            // tinyproxy starts.
            std::ofstream conf(m_dir.File("tinyproxy.conf"));
            // Run as root, tinyproxy insists on dropping to an account.
            if (::geteuid() == 0)
                conf << "User nobody\nGroup nogroup\n";
            conf << "Port " << m_port << "\n"
                 << "Listen 127.0.0.1\n"
                 << "Timeout 60\n"
                 << "MaxClients 64\n"
                 << "LogLevel Info\n"
                 << "Allow 127.0.0.1\n";
            for (std::uint16_t p : options.connectPorts)
                conf << "ConnectPort " << p << "\n";
            if (!options.user.empty())
                conf << "BasicAuth " << options.user << " " << options.password << "\n";
        }
        if (!m_process.Start({"tinyproxy", "-d", "-c", m_dir.File("tinyproxy.conf")}, m_dir.File("tinyproxy.log")))
            return false;
        if (WaitForListener(m_port))
            return true;
        m_process.Stop();
    }
    return false;
}

std::string CTinyproxy::Log() const
{
    std::ifstream in(m_dir.File("tinyproxy.log"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace nettest
