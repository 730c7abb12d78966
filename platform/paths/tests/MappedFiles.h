#pragma once
// The files a process has mapped (/proc/<pid>/maps), for tests that check
// which libraries a process has loaded.
#include <sys/types.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace kvtest {

// pid 0: this process.
inline std::set<std::string> MappedFiles(pid_t pid = 0)
{
    std::ifstream in(pid == 0 ? std::string("/proc/self/maps") : "/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> files;
    std::string line;
    while (std::getline(in, line)) {
        // address perms offset dev inode path
        std::istringstream fields(line);
        std::string skip, path;
        for (int i = 0; i < 5; ++i)
            fields >> skip;
        fields >> path;
        if (!path.empty() && path.front() == '/')
            files.insert(path);
    }
    return files;
}

// The mapped files whose name (the part after the last '/') starts with one
// of the prefixes, joined for a failure message; empty when there are none.
inline std::string MappedLibraries(const std::set<std::string>& files, std::initializer_list<std::string_view> prefixes)
{
    std::string found;
    for (const std::string& path : files) {
        const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
        for (std::string_view prefix : prefixes)
            if (name.substr(0, prefix.size()) == prefix) {
                found += (found.empty() ? "" : " ") + path;
                break;
            }
    }
    return found;
}

}  // namespace kvtest
