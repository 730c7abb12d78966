/*
 * Finds the user's private scheduler for the virtual printer and starts it when its queue does not
 * answer. A CUPS_SERVER in the environment wins over the address in the setting file.
 * EnsurePrivateScheduler first looks without a lock, then takes CStartLock, looks again and only
 * then runs the start script. CClientPrintQueue keeps the resulting address and builds a
 * CCupsPrintQueue on it to read or set the quality.
 */
#include "printblock/PrivateScheduler.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ini/PrivateProfile.h"
#include "paths/UserFolders.h"
#include "printblock/PrintQueue.h"
#include "process/Process.h"

namespace kvprint {
namespace {

// The script waits up to fifteen seconds for a scheduler; a client that
// waits for another's start gives it twice that.
constexpr auto kStartLockWait = std::chrono::seconds(30);

// The lock of the user's start, beside the setting: the runtime folder may
// differ between two clients of one user (the second client's road), the
// configuration folder does not.
class CStartLock {
public:
    // Callers must ask Held afterwards: a folder that cannot be made, a file that cannot be opened
    // and a wait that runs out all leave m_fd at -1.
    explicit CStartLock(const std::wstring& folder)
    {
        if (!kvpath::MakeFolders(folder, 0700))
            return;
        // O_CLOEXEC keeps the descriptor out of the start script; a scheduler that inherited it
        // would hold the lock long after this client closed its own.
        m_fd = ::open(kvpath::Utf8FromWide(folder + L"virtual-printer.lock").c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        const auto until = std::chrono::steady_clock::now() + kStartLockWait;
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (std::chrono::steady_clock::now() >= until) {
                ::close(m_fd);
                m_fd = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~CStartLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CStartLock(const CStartLock&) = delete;
    CStartLock& operator=(const CStartLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

std::string SettingServer()
{
    return kvpath::Utf8FromWide(
        kvini::GetPrivateProfileString(L"VirtualPrinter", L"Server", L"", 4096, SchedulerSettingFile()));
}

}  // namespace

std::wstring SchedulerSettingFile()
{
    return kvpath::UserConfigFolder() + L"virtual-printer.ini";
}

std::string ConfiguredScheduler()
{
    if (const char* env = std::getenv("CUPS_SERVER"); env && *env)
        return env;
    return SettingServer();
}

bool SchedulerHasQueue(const std::string& server)
{
    return !server.empty() && CCupsPrintQueue(kQueueName, server).Exists();
}

std::string EnsurePrivateScheduler(const std::wstring& programFolder)
{
    // An address from the environment is returned as it stands, with no queue lookup and no start.
    if (const char* env = std::getenv("CUPS_SERVER"); env && *env)
        return env;
    std::string server = SettingServer();
    if (SchedulerHasQueue(server))
        return server;
    CStartLock lock(kvpath::UserConfigFolder());
    if (!lock.Held()) {
        std::fprintf(stderr, "virtual printer: another client's start of the scheduler did not end\n");
        return {};
    }
    // Another client may have started it while this one waited.
    server = SettingServer();
    if (SchedulerHasQueue(server))
        return server;
    // True says only that the script ran, since exit statuses other than 127 are not reported.
    // That is why the setting is read again and the queue looked up before the address is
    // returned.
    if (!kvproc::RunProgramAndWait(programFolder + L"virtual-printer.sh", {L"start", programFolder})) {
        std::fprintf(stderr, "virtual printer: %s could not be run\n",
                     kvpath::Utf8FromWide(programFolder + L"virtual-printer.sh").c_str());
        return {};
    }
    server = SettingServer();
    if (!SchedulerHasQueue(server)) {
        std::fprintf(stderr, "virtual printer: the private scheduler did not start\n");
        return {};
    }
    return server;
}

bool CClientPrintQueue::Exists()
{
    if (SchedulerHasQueue(m_server))
        return true;
    // A failed start empties m_server; GetQuality then gives 0 and SetQuality false without asking
    // a scheduler.
    m_server = EnsurePrivateScheduler(m_programFolder);
    return !m_server.empty();
}

int CClientPrintQueue::GetQuality()
{
    return m_server.empty() ? 0 : CCupsPrintQueue(kQueueName, m_server).GetQuality();
}

bool CClientPrintQueue::SetQuality(int quality)
{
    return !m_server.empty() && CCupsPrintQueue(kQueueName, m_server).SetQuality(quality);
}

}  // namespace kvprint
