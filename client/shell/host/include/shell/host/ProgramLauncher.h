#pragma once
// How the main window starts the companion programs and opens help pages,
// web addresses and documents. Programs are started directly with an
// argument vector, never through a shell, so no text reaches a command
// interpreter; pages and documents go to the desktop's default handler.
// Any thread.
#include <string>
#include <vector>

class IProgramLauncher {
public:
    virtual ~IProgramLauncher() = default;
    // program: a full path. workingFolder empty: the caller's. False when the
    // program cannot be started (a missing file among others).
    virtual bool StartProgram(const std::wstring& program, const std::vector<std::wstring>& args,
                              const std::wstring& workingFolder) = 0;
    // A file or web address, opened by the desktop (xdg-open).
    virtual bool OpenWithDesktop(const std::wstring& target) = 0;
};

// posix_spawn; the started program is reaped in the background.
class CSpawnLauncher : public IProgramLauncher {
public:
    bool StartProgram(const std::wstring& program, const std::vector<std::wstring>& args,
                      const std::wstring& workingFolder) override;
    bool OpenWithDesktop(const std::wstring& target) override;
};
