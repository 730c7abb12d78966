/*
 * Finds the program's own directory and the temporary directory, and cuts the last component out
 * of a path.
 */
#include "base/Paths.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "base/TextConv.h"

std::wstring GetAplicationPath()
{
    // The same limit as the module-name buffer the callers were written for.
    char buf[8192];
    // readlink adds no terminating NUL, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return {};
    const std::string exe(buf, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return {};
    // The trailing slash is kept here, whereas GetTempDirectoryPath strips it.
    return FSPath2WCS(exe.substr(0, slash + 1));
}

std::wstring GetTempDirectoryPath()
{
    std::error_code ec;
    std::string dir = std::filesystem::temp_directory_path(ec).string();
    if (ec || dir.empty())
        dir = "/tmp";
    if (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return FSPath2WCS(dir);
}

std::wstring AfxGetFilePathName(const std::wstring& path)
{
    std::wstring p = path.substr(0, path.find(L'\0'));
    for (wchar_t& c : p) {
        if (c == L'\\')
            c = L'/';
    }
    while (!p.empty() && p.back() == L'/')
        p.pop_back();
    const std::size_t slash = p.rfind(L'/');
    // A name directly under the root keeps its slash: "/a" stays "/a", while "C:\dir\b.txt" gives
    // "b.txt".
    if (slash == std::wstring::npos || slash == 0)
        return p;
    return p.substr(slash + 1);
}
