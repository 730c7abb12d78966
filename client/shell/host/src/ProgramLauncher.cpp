/*
 * Starts other programs as child processes through posix_spawn, either by an exact executable path
 * or through the desktop's opener, and returns whether the start worked. Both entry points turn
 * wide text into UTF-8 and share one helper, which builds the argument vector, spawns the child
 * and leaves it to a detached thread.
 */
#include "shell/host/ProgramLauncher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "base/TextConv.h"

extern char** environ;

namespace {

bool Spawn(const std::string& program, bool searchPath, const std::vector<std::string>& args,
           const std::string& folder)
{
    // The vector only borrows the strings' buffers, so program and args must stay unchanged until
    // the spawn call returns. The two extra slots hold the program name and the closing null.
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With no folder the child inherits this process's current directory.
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                              : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    // The window never waits for its companions; a reaper keeps them from
    // staying as zombies.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

bool CSpawnLauncher::StartProgram(const std::wstring& program, const std::vector<std::wstring>& args,
                                  const std::wstring& workingFolder)
{
    const std::string path = WCS2UTF8(program);
    if (path.empty() || access(path.c_str(), X_OK) != 0)
        return false;
    std::vector<std::string> narrow;
    for (const auto& a : args)
        narrow.push_back(WCS2UTF8(a));
    return Spawn(path, false, narrow, WCS2UTF8(workingFolder));
}

bool CSpawnLauncher::OpenWithDesktop(const std::wstring& target)
{
    if (target.empty())
        return false;
    return Spawn("xdg-open", true, {WCS2UTF8(target)}, std::string());
}
