/*
 * Gives a board a uniquely named directory under the page folder and fills it either with received
 * bytes or by moving local files in. The constructor sets m_path only once the directory exists;
 * while it is empty, writing and adopting return "" and emptying does nothing. Both ways in pass
 * the name through CleanName before joining it to the path.
 */
#include "DocFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <vector>

#include "base/TextConv.h"

CDocFolder::CDocFolder(const std::wstring& pageFolder)
{
    std::wstring base = pageFolder;
    if (!base.empty() && base.back() != L'/')
        base.push_back(L'/');
    // The page folder and its parents; only the last level must be ours.
    std::string fs = WCS2FSPath(base);
    // Starts at 1 to skip the root slash. "/tmp/kv/" makes "/tmp" with 0755, then "/tmp/kv" with
    // 0700, as its slash is the last character; a level that exists keeps its mode.
    for (std::size_t i = 1; i < fs.size(); ++i)
        if (fs[i] == '/') {
            const std::string part = fs.substr(0, i);
            if (::mkdir(part.c_str(), i + 1 == fs.size() ? 0700 : 0755) != 0 && errno != EEXIST)
                return;
        }
    std::string templ = fs + "wb-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        return;
    m_path = FSPath2WCS(buf.data()) + L"/";
}

CDocFolder::~CDocFolder()
{
    if (m_path.empty())
        return;
    // rmdir takes only an empty directory, so the files go first.
    Empty();
    ::rmdir(WCS2FSPath(m_path).c_str());
}

std::wstring CDocFolder::CleanName(const std::wstring& name)
{
    std::wstring base = name;
    const auto sep = base.find_last_of(L"/\\");
    if (sep != std::wstring::npos)
        base = base.substr(sep + 1);
    for (wchar_t& c : base)
        if (c < 0x20 || c == 0x7F || c == L':')
            c = L'_';
    // Each pass removes two dots, so the loop ends: "../a:b..png" is cut to "a:b..png" and ends as
    // "a_b__png".
    for (std::size_t at; (at = base.find(L"..")) != std::wstring::npos;)
        base.replace(at, 2, L"__");
    if (base.empty() || base == L".")
        base = L"doc";
    if (base.size() > 120)
        base.resize(120);
    return base;
}

std::wstring CDocFolder::PictureExtension(const std::wstring& extension)
{
    std::wstring e;
    for (wchar_t c : extension)
        e.push_back(static_cast<wchar_t>(std::towlower(c)));
    for (const wchar_t* ok : {L"emf", L"png", L"jpg", L"jpeg", L"gif", L"bmp"})
        if (e == ok)
            return e;
    return {};
}

std::wstring CDocFolder::WriteReceived(const std::wstring& docName, const std::wstring& extension,
                                       const std::uint8_t* data, std::size_t size)
{
    const std::wstring ext = PictureExtension(extension);
    if (m_path.empty() || ext.empty())
        return {};
    const std::wstring name = CleanName(docName);
    for (int n = 1; n <= 999; ++n) {
        wchar_t num[8];
        std::swprintf(num, 8, L"%03d", n);
        const std::wstring path = m_path + name + L"_" + num + L"." + ext;
        // O_EXCL makes the test for a free name and the creation one step. A taken "plan_001.png"
        // leads to "plan_002.png"; any other error gives up.
        const int fd = ::open(WCS2FSPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        std::size_t done = 0;
        // write may take only part of the data, so it resumes at done; an error leaves done short
        // and the partial file is deleted.
        while (done < size) {
            const ssize_t w = ::write(fd, data + done, size - done);
            if (w <= 0)
                break;
            done += static_cast<std::size_t>(w);
        }
        ::close(fd);
        if (done != size) {
            ::unlink(WCS2FSPath(path).c_str());
            return {};
        }
        return path;
    }
    return {};
}

std::wstring CDocFolder::AdoptFile(const std::wstring& source, const std::wstring& name)
{
    if (m_path.empty())
        return {};
    const std::string from = WCS2FSPath(source);
    struct stat st {};
    // lstat looks at a link itself, not its target, so a link fails the regular-file test.
    if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    const std::wstring clean = CleanName(name);
    // Split at the last dot, so a second "plan.png" becomes "plan_1.png".
    const auto dot = clean.rfind(L'.');
    const std::wstring stem = dot == std::wstring::npos ? clean : clean.substr(0, dot);
    const std::wstring ext = dot == std::wstring::npos ? L"" : clean.substr(dot);
    for (int n = 0; n < 1000; ++n) {
        const std::wstring to = m_path + (n ? stem + L"_" + std::to_wstring(n) + ext : clean);
        // No replacing: a name taken keeps its file.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, WCS2FSPath(to).c_str(), RENAME_NOREPLACE) == 0)
            return to;
        // Only a taken name is worth another number; other errors, such as a source on another
        // file system, end the attempt.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

void CDocFolder::Empty()
{
    if (m_path.empty())
        return;
    const std::string dir = WCS2FSPath(m_path);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..")
            ::unlink((dir + n).c_str());
    }
    ::closedir(d);
}
