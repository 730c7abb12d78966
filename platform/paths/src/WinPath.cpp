#include "paths/WinPath.h"

#include <cwctype>

#include "paths/UserFolders.h"

namespace kvpath {

bool HasDrivePrefix(std::wstring_view text)
{
    return text.size() >= 2 && text[1] == L':' &&
           ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z'));
}

std::wstring MapWindowsPath(std::wstring_view text)
{
    std::wstring rest;
    std::wstring out;
    if (HasDrivePrefix(text)) {
        std::wstring_view tail = text.substr(2);
        while (!tail.empty() && (tail.front() == L'\\' || tail.front() == L'/'))
            tail.remove_prefix(1);
        out = UserDataFolder();
        rest.assign(tail);
    } else {
        rest.assign(text);
    }
    for (wchar_t& c : rest) {
        if (c == L'\\')
            c = L'/';
    }
    return out + rest;
}

std::wstring ResolvePath(const std::wstring& folder, std::wstring_view text)
{
    std::wstring mapped = MapWindowsPath(text);
    if (!mapped.empty() && mapped.front() == L'/')
        return mapped;
    return folder + mapped;
}

std::wstring MapProgramName(std::wstring_view text)
{
    std::wstring mapped = MapWindowsPath(text);
    if (mapped.size() > 4) {
        const std::wstring_view ext(mapped.data() + mapped.size() - 4, 4);
        if (ext[0] == L'.' && std::towlower(ext[1]) == L'e' && std::towlower(ext[2]) == L'x' &&
            std::towlower(ext[3]) == L'e' && mapped[mapped.size() - 5] != L'/')
            mapped.resize(mapped.size() - 4);
    }
    return mapped;
}

}  // namespace kvpath
