#pragma once
// A helper program run by a test fixture, stopped by its own process id.
#include <string>
#include <vector>

namespace nettest {

class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess() { Stop(); }
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Runs argv[0] (looked up on PATH) with its output going to logPath.
    bool Start(const std::vector<std::string>& argv, const std::string& logPath);
    // SIGTERM, then SIGKILL when it has not ended within a second.
    void Stop();
    bool IsRunning() const { return m_pid > 0; }

private:
    int m_pid = -1;
};

// A fresh private directory under the system's temporary folder, removed
// with its files by the destructor.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// True when the program is found on PATH.
bool HaveProgram(const std::string& name);

// Runs argv[0] (looked up on PATH) to its end, its output appended to
// logPath; its exit status, -1 when it could not be started or was killed.
int RunToEnd(const std::vector<std::string>& argv, const std::string& logPath);

}  // namespace nettest
