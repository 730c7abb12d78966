/*
 * Prepares what an office-file send needs without keeping anything but the list of chosen files.
 * Add checks a path on disk and in the list before it stores a row, and Paths hands the stored
 * paths on in the order they were added. CheckNote, CanSeal and the voice mail functions hold no
 * state and work from their arguments, though VoiceMailPath also looks at the disk to find a free
 * name. The helpers Lower and IsBlank supply the case folding and the blank test.
 */
#include "OfficeFiles.h"

#include <cwctype>
#include <filesystem>
#include <system_error>

#include "SessionFiles.h"
#include "SessionText.h"
#include "base/TextConv.h"

namespace fs = std::filesystem;

namespace {

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

bool IsBlank(wchar_t c)
{
    // 0x3000 is the ideographic space, which a Chinese input method types in place of the ASCII
    // one.
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0x3000;
}

}  // namespace

EOfficeAdd COfficeFileList::Add(const std::wstring& path)
{
    std::error_code ec;
    const fs::path file(WCS2FSPath(path));
    if (!fs::is_regular_file(file, ec))
        return EOfficeAdd::Missing;
    // The error_code overload does not throw: a file that vanishes after the check above ends as
    // Missing.
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec)
        return EOfficeAdd::Missing;
    if (size == 0)
        return EOfficeAdd::Empty;
    // Only the text is folded and compared, so two spellings of one file, such as through a link,
    // count as two files. The row keeps the path as given.
    const std::wstring key = Lower(path);
    for (const tagOfficeRow& row : m_rows)
        if (Lower(row.path) == key)
            return EOfficeAdd::Listed;
    // Exactly 4294967296 bytes is refused, since that length would wrap to 0 in 32 bits;
    // 4294967295 still passes.
    if (size >= kOfficeFileLimit)
        return EOfficeAdd::TooLarge;
    m_rows.push_back({path, static_cast<std::uint64_t>(size)});
    return EOfficeAdd::Added;
}

std::vector<std::wstring> COfficeFileList::Paths() const
{
    std::vector<std::wstring> out;
    for (const tagOfficeRow& row : m_rows)
        out.push_back(row.path);
    return out;
}

std::wstring TooLargeText(const std::wstring& path)
{
    return L"文件\"" + path + L"\"大于4GB，无法发送。";
}

ENoteCheck CheckNote(const std::wstring& note, std::wstring& trimmed)
{
    std::size_t b = 0;
    std::size_t e = note.size();
    while (b < e && IsBlank(note[b]))
        ++b;
    while (e > b && IsBlank(note[e - 1]))
        --e;
    trimmed = note.substr(b, e - b);
    if (trimmed.empty())
        return ENoteCheck::Empty;
    // The limit counts the note with its outer blanks: 249 letters and 2 spaces give TooLong,
    // while 300 spaces have already returned Empty. trimmed is filled in each case.
    if (note.size() > kNoteMaxChars)
        return ENoteCheck::TooLong;
    return ENoteCheck::Ok;
}

bool CanSeal(const std::wstring& path, bool toolPresent)
{
    // The comparison is with the whole extension, so ".DOC" passes and ".docx" does not.
    return toolPresent && Lower(GetFileExtension(path)) == L".doc";
}

std::wstring VoiceMailNamePart(const std::string& ansi)
{
    std::wstring part = PA2W(ansi);
    bool leading = true;
    for (wchar_t& c : part) {
        // A replaced character leaves leading set, so "..a" becomes "__a" and "/.a" becomes "__a",
        // while the dot in "a.b" stays.
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F || (leading && c == L'.'))
            c = L'_';
        else
            leading = false;
    }
    // Whole characters only, up to 64 bytes of the name on disk.
    std::wstring cut;
    std::size_t bytes = 0;
    for (wchar_t c : part) {
        const std::size_t n = WCS2UTF8(std::wstring(1, c)).size();
        // Characters of three UTF-8 bytes fit 21 times (63 bytes); the 22nd would make 66 and ends
        // the part.
        if (bytes + n > 64)
            break;
        bytes += n;
        cut += c;
    }
    return cut;
}

std::wstring VoiceMailPath(const std::wstring& folder, const std::string& nickname, const std::string& depart,
                           const std::tm& localTime)
{
    std::wstring base = folder;
    // Trailing slashes go first so that exactly one separates folder and name; "/rec//" and "/rec"
    // give the same path.
    while (!base.empty() && base.back() == L'/')
        base.pop_back();
    base += L'/';
    base += VoiceMailNamePart(nickname) + L"-" + VoiceMailNamePart(depart) + L"-" + FormatDateTimeText(localTime);
    std::wstring path = base + L".kva";
    for (int n = 1; FileExists(path); ++n)
        path = base + L"(" + std::to_wstring(n) + L").kva";
    return path;
}
