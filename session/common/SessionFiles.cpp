/*
 * Answers questions about a path with at most one stat call; an empty path or a failed call counts
 * as nothing there.
 */
#include "SessionFiles.h"

#include <sys/stat.h>

#include "base/TextConv.h"

bool FileExists(const std::wstring& path)
{
    struct stat st {};
    return !path.empty() && ::stat(WCS2FSPath(path).c_str(), &st) == 0;
}

std::uint32_t GetFileSize32(const std::wstring& path)
{
    struct stat st {};
    if (path.empty() || ::stat(WCS2FSPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    // The size wraps: 4 GiB plus 5 bytes gives 5.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(st.st_size) & 0xFFFFFFFFu);
}
