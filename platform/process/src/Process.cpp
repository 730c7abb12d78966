/*
 * Starts programs with posix_spawn, looks them up on PATH, and keeps per-user named flags as
 * locked files. RunProgramAndWait and StartProgram share Spawn and differ in who reaps the child:
 * the caller itself or a detached thread. The flags live in a set guarded by a mutex and in
 * descriptors left open until the process ends. Texts are wide outside and turned into UTF-8 for
 * the system calls.
 */
#include "process/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "paths/UserFolders.h"
#include "paths/WinPath.h"

extern char** environ;

namespace kvproc {

namespace {

bool Spawn(const std::wstring& program, const std::vector<std::wstring>& args, pid_t& pid)
{
    const std::string path = kvpath::Utf8FromWide(kvpath::MapProgramName(program));
    std::vector<std::string> texts{path};
    for (const std::wstring& a : args)
        texts.push_back(kvpath::Utf8FromWide(a));
    std::vector<char*> argv;
    // The pointers are taken only once texts is complete, since a push_back that grows the vector
    // can move the strings and leave earlier pointers dangling.
    for (std::string& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    return ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

}  // namespace

std::wstring FindProgramOnPath(const std::wstring& name)
{
    if (name.empty())
        return {};
    if (name.find(L'/') != std::wstring::npos)
        return name;
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    const std::string file = kvpath::Utf8FromWide(name);
    std::size_t start = 0;
    // With <= a trailing colon still counts as an empty entry: for "/bin:" of size 5 the second
    // round has start 5 and end 5, which gives ".".
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry is the current folder.
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + file;
        struct stat st {};
        // Folders carry execute bits as well, so X_OK alone would accept one; S_ISREG rules them
        // out.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return kvpath::WideFromUtf8(candidate);
        start = end + 1;
    }
    return {};
}

bool RunProgramAndWait(const std::wstring& program, const std::vector<std::wstring>& args)
{
    pid_t pid = 0;
    if (!Spawn(program, args, pid))
        return false;
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR waits again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // posix_spawn reports a missing program only through exit status 127.
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

bool StartProgram(const std::wstring& program, const std::vector<std::wstring>& args)
{
    pid_t pid = 0;
    if (!Spawn(program, args, pid))
        return false;
    // Without a waitpid the ended child would stay a zombie for as long as this process runs.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool IsNamedMutexExist(const std::wstring& name)
{
    static std::mutex lock;
    static std::set<std::wstring> held;
    std::lock_guard<std::mutex> guard(lock);
    if (held.count(name))
        return true;
    std::wstring safe;
    // The name becomes a single file name, so separators turn into underscores: "Global\X" locks
    // "Global_X.mutex".
    for (wchar_t c : name)
        safe.push_back(c == L'/' || c == L'\\' ? L'_' : c);
    const std::wstring folder = kvpath::UserRuntimeFolder();
    if (folder.empty())
        return false;
    const std::string path = kvpath::Utf8FromWide(folder + safe + L".mutex");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // A lock held elsewhere means the flag exists. False is also the answer when the folder or
    // file is unavailable, and then nothing is held.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return true;
    }
    // Kept open: the flag lives as long as the process.
    held.insert(name);
    return false;
}

std::wstring GetModuleFileTitle()
{
    char buf[4096];
    // readlink writes no terminating null, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return {};
    const std::string exe(buf, static_cast<std::size_t>(n));
    return kvpath::WideFromUtf8(exe.substr(exe.rfind('/') + 1));
}

}  // namespace kvproc
