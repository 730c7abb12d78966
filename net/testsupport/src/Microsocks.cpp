#include "nettest/Microsocks.h"

#include <vector>

#include "nettest/LoopbackPort.h"

namespace nettest {

bool CMicrosocks::Start(const std::string& user, const std::string& password)
{
    if (m_dir.Path().empty())
        return false;
    for (int tries = 0; tries < 3; ++tries) {
        m_port = FreeLoopbackPort();
        std::vector<std::string> argv = {"microsocks", "-i", "127.0.0.1", "-p", std::to_string(m_port)};
        if (!user.empty()) {
            argv.insert(argv.end(), {"-u", user, "-P", password});
        }
        if (!m_process.Start(argv, m_dir.File("microsocks.log")))
            return false;
        if (WaitForListener(m_port))
            return true;
        m_process.Stop();
    }
    return false;
}

}  // namespace nettest
