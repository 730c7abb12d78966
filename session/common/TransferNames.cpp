/*
 * Turns offered names and local paths into file names that fit a folder. Lengths are measured in
 * encoded bytes through PathBytes, not in characters, because kMaxFileNameBytes is a byte limit.
 * MakeUniqueFileName joins folder and name as they stand, so the name must already be plain, as
 * SanitizeOfferedName returns it. It only probes with FileExists and creates nothing, so two calls
 * in a row can return the same name.
 */
#include "TransferNames.h"

#include <sys/stat.h>

#include "SessionFiles.h"
#include "base/TextConv.h"

namespace {

bool IsControl(wchar_t c)
{
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0);
}

std::size_t PathBytes(const std::wstring& text)
{
    return WCS2FSPath(text).size();
}

// The longest front of text whose encoding fits in bytes.
std::wstring CutToBytes(const std::wstring& text, std::size_t bytes)
{
    std::wstring out;
    std::size_t used = 0;
    for (wchar_t c : text) {
        const std::size_t n = PathBytes(std::wstring(1, c));
        // Stopping before the character that does not fit keeps its encoding whole: with 3-byte
        // characters a limit of 7 keeps two.
        if (used + n > bytes)
            break;
        out += c;
        used += n;
    }
    return out;
}

}  // namespace

std::wstring SanitizeOfferedName(const std::wstring& offered)
{
    const std::size_t slash = offered.find_last_of(L"/\\");
    const std::wstring last = slash == std::wstring::npos ? offered : offered.substr(slash + 1);
    std::wstring name;
    for (wchar_t c : last)
        if (!IsControl(c))
            name += c;
    // Tested after the filtering, so "dir/" and a name made only of control characters also end
    // here.
    if (name.empty() || name == L"." || name == L"..")
        return kUnnamedFile;
    if (PathBytes(name) <= kMaxFileNameBytes)
        return name;
    // Keep the extension when it is short enough to leave room for a stem.
    const std::size_t dot = name.find_last_of(L'.');
    // A dot in first place starts no extension: ".profile" is all stem.
    std::wstring extension = dot == std::wstring::npos || dot == 0 ? std::wstring() : name.substr(dot);
    // An extension over 127 bytes is cut as part of the stem.
    if (PathBytes(extension) > kMaxFileNameBytes / 2)
        extension.clear();
    const std::wstring stem = name.substr(0, name.size() - extension.size());
    return CutToBytes(stem, kMaxFileNameBytes - PathBytes(extension)) + extension;
}

std::wstring MakeUniqueFileName(const std::wstring& folder, const std::wstring& name)
{
    if (!FileExists(folder + name))
        return name;
    // "a.tar.gz" splits into "a" and "tar.gz", giving "a(1).tar.gz".
    const std::size_t dot = name.find(L'.');
    const std::wstring left = dot == std::wstring::npos ? std::wstring() : name.substr(0, dot);
    const std::wstring right = dot == std::wstring::npos ? name : name.substr(dot + 1);
    for (int n = 1;; ++n) {
        const std::wstring tail = L"(" + std::to_wstring(n) + L")." + right;
        // A name at the length limit gives up the end of its left part.
        const std::size_t tailBytes = PathBytes(tail);
        // A tail of 10 bytes leaves 245 for the left part. A tail that fills the limit is cut at
        // its end, so the number in front survives and the candidates still differ.
        const std::wstring candidate = tailBytes < kMaxFileNameBytes
                                           ? CutToBytes(left, kMaxFileNameBytes - tailBytes) + tail
                                           : CutToBytes(tail, kMaxFileNameBytes);
        if (!FileExists(folder + candidate))
            return candidate;
    }
}

std::wstring FolderOfPath(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring FileNameOfPath(const std::wstring& path)
{
    std::wstring p = path;
    // Trailing separators go first, so "/a/b/" gives "b"; a path of separators alone gives "".
    while (!p.empty() && (p.back() == L'/' || p.back() == L'\\'))
        p.pop_back();
    const std::size_t slash = p.find_last_of(L"/\\");
    return slash == std::wstring::npos ? p : p.substr(slash + 1);
}

bool IsTooLargeToSend(const std::wstring& path)
{
    struct stat st {};
    // False also covers a path that cannot be examined, so it does not prove that the file exists.
    if (::stat(WCS2FSPath(path).c_str(), &st) != 0)
        return false;
    // Compared in 64 bits, since GetFileSize32 would turn exactly 4 GiB into 0.
    return static_cast<std::uint64_t>(st.st_size) >= (std::uint64_t{1} << 32);
}

std::wstring TooLargeToSendText(const std::wstring& name)
{
    return L"文件\"" + name + L"\"大于4GB，无法发送。\n—\n";
}
