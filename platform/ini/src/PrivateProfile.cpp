/*
 * Reads and edits profile files as lists of lines. A read loads the bytes, Parse decodes and
 * splits them, FindSection finds the first section of the name and Classify tells its keys from
 * other lines. A write goes through ModifyFile, which locks the file, parses it, lets a lambda
 * edit the lines and swaps in the text made by Serialise. Readers take no lock and rely on that
 * swap. Between calls nothing is kept but a counter for temporary file names.
 */
#include "ini/PrivateProfile.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cwctype>
#include <string>

#include "paths/UserFolders.h"

namespace kvini {

namespace {

// What Parse found and Serialise has to write back. Legacy text has no value of its own: it keeps
// Utf8, so the first write that changes such a file converts it.
enum class Encoding { Utf8, Utf8Bom, Utf16Le };

struct ProfileText {
    std::vector<std::wstring> lines;
    Encoding encoding = Encoding::Utf8;
    // Taken from the ending of the first line alone and applied to every line on writing, so a
    // file with mixed endings comes out uniform.
    bool crlf = false;
};

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

// The result is a view into the caller's text, which must outlive it; text made of blanks alone
// gives an empty view.
std::wstring_view Trim(std::wstring_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool SameName(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // towlower follows the C locale of the process, so letters outside ASCII match across case
        // only where that locale maps them.
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

bool IsValidUtf8(const std::string& bytes)
{
    // Converts there and back: bytes that do not come out the same are not UTF-8. Plain ASCII
    // passes, so it never needs the legacy decoder.
    return kvpath::Utf8FromWide(kvpath::WideFromUtf8(bytes)) == bytes;
}

// Files written on the original system are in its ANSI code page; GB18030
// reads every GBK text.
std::wstring DecodeLegacy(const std::string& bytes)
{
    iconv_t cd = ::iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return kvpath::WideFromUtf8(bytes);
    // Twice the input leaves room for the growth: 办公 is 4 bytes in GB18030 and 6 in UTF-8, against
    // 24 reserved.
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    while (inLeft > 0) {
        // iconv moves the pointers and counts past what it converted before stopping, so the loop
        // can resume at the byte in trouble. A character cut short by the end of the file ends up
        // here too.
        if (::iconv(cd, &in, &inLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                break;
            // An invalid byte: keep going after it.
            ++in;
            --inLeft;
            if (dstLeft > 0) {
                *dst++ = '?';
                --dstLeft;
            }
        }
    }
    ::iconv_close(cd);
    // Cuts off the unused tail, which would otherwise reach the text as null characters.
    out.resize(out.size() - dstLeft);
    return kvpath::WideFromUtf8(out);
}

// A byte-order mark decides first, then whether the bytes are UTF-8. The legacy decoder has to
// come last, because it accepts whatever it is given and puts '?' for bytes it cannot read.
ProfileText Parse(const std::string& bytes)
{
    ProfileText text;
    std::wstring all;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        text.encoding = Encoding::Utf16Le;
        std::u16string units;
        // Pairs of bytes, low byte first, starting after the mark; a single byte left over at the
        // end is dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                  (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        for (std::size_t i = 0; i < units.size(); ++i) {
            char32_t c = units[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF) {
                // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                // Half a pair stands for no character and becomes the replacement character, which
                // a later write then stores.
                c = 0xFFFD;
            }
            all.push_back(static_cast<wchar_t>(c));
        }
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.encoding = Encoding::Utf8Bom;
        all = kvpath::WideFromUtf8(std::string_view(bytes).substr(3));
    } else if (IsValidUtf8(bytes)) {
        all = kvpath::WideFromUtf8(bytes);
    } else {
        all = DecodeLegacy(bytes);
    }
    std::size_t start = 0;
    // A final line feed ends the last line instead of starting an empty one: "a" and "a\n" both
    // give one line, and Serialise ends either with a line break.
    while (start < all.size()) {
        std::size_t end = all.find(L'\n', start);
        if (end == std::wstring::npos)
            end = all.size();
        std::wstring line = all.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') {
            line.pop_back();
            if (text.lines.empty())
                text.crlf = true;
        }
        text.lines.push_back(std::move(line));
        start = end + 1;
    }
    return text;
}

std::string Serialise(const ProfileText& text)
{
    std::wstring all;
    for (const std::wstring& line : text.lines) {
        all += line;
        all += text.crlf ? L"\r\n" : L"\n";
    }
    if (text.encoding != Encoding::Utf16Le) {
        std::string out = text.encoding == Encoding::Utf8Bom ? "\xEF\xBB\xBF" : "";
        return out + kvpath::Utf8FromWide(all);
    }
    std::string out = "\xFF\xFE";
    auto put = [&out](char16_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (wchar_t wc : all) {
        auto c = static_cast<char32_t>(wc);
        if (c >= 0x10000) {
            // Undoes the joining in Parse: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D
            // give D83D and whose lower ten bits 0x200 give DE00.
            c -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (c >> 10)));
            put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            put(static_cast<char16_t>(c));
        }
    }
    return out;
}

enum class LineKind { Other, Section, Key };

struct LineInfo {
    LineKind kind = LineKind::Other;
    // Both views point into the classified line, so they must not be used once that line is
    // changed or erased.
    std::wstring_view name;
    std::wstring_view value;
};

LineInfo Classify(const std::wstring& line)
{
    LineInfo info;
    const std::wstring_view t = Trim(line);
    if (t.empty() || t.front() == L';')
        return info;
    if (t.front() == L'[') {
        const std::size_t close = t.find(L']');
        info.kind = LineKind::Section;
        // Text after the bracket is ignored, and a header without one takes the rest of the line:
        // "[ login ]" and "[login" both give "login".
        info.name = Trim(t.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1));
        return info;
    }
    // The first '=' splits the line: "a=b=c" is key a with value "b=c". A key holding '=' could
    // therefore never be found again, and writing one is refused.
    const std::size_t eq = t.find(L'=');
    if (eq == std::wstring_view::npos)
        return info;
    info.kind = LineKind::Key;
    info.name = Trim(t.substr(0, eq));
    info.value = Trim(t.substr(eq + 1));
    return info;
}

// [begin, end) of the section's lines after its header; begin == npos when
// the section is missing. end stops before trailing blank lines.
struct SectionRange {
    std::size_t header = std::string::npos;
    // One past the section's last line, blank ones included, which is the next header or the end
    // of the file. Searches and section removal run up to here; new keys go in at lastContent.
    std::size_t end = 0;
    std::size_t lastContent = 0;  // one past the last key or other content line
};

SectionRange FindSection(const ProfileText& text, std::wstring_view section)
{
    SectionRange range;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const LineInfo info = Classify(text.lines[i]);
        if (range.header == std::string::npos) {
            if (info.kind == LineKind::Section && SameName(info.name, section)) {
                range.header = i;
                range.end = i + 1;
                range.lastContent = i + 1;
            }
            continue;
        }
        // Any header ends the section, even one that repeats its name, so sections of the same
        // name are not merged.
        if (info.kind == LineKind::Section)
            break;
        range.end = i + 1;
        if (!Trim(text.lines[i]).empty())
            range.lastContent = i + 1;
    }
    return range;
}

bool ReadFile(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bytes.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// A read error fails the call instead of passing on what was read so far, since ModifyFile would
// write the shortened text back over the file.
bool ReadFd(int fd, std::string& bytes)
{
    bytes.clear();
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return false;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than it was given, so each round goes on from done.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the file under an exclusive lock, lets edit change it, and puts the
// result in place through a temporary file and a rename. The lock sits on the
// file being replaced, so after taking it the writer checks that the path
// still names that file and starts again otherwise.
template <typename Edit>
bool ModifyFile(const std::wstring& widePath, Edit edit)
{
    const std::string path = kvpath::Utf8FromWide(widePath);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A missing file is created here so that there is something to lock; it is empty and
        // parses to no lines.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            return false;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) != 0) {
            ::close(fd);
            return false;
        }
        // Another writer may have renamed a new file into place while flock waited. The lock then
        // holds the replaced file, and editing its older text would undo that writer's change.
        if (::stat(path.c_str(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev) {
            ::close(fd);
            continue;
        }
        std::string bytes;
        if (!ReadFd(fd, bytes)) {
            ::close(fd);
            return false;
        }
        ProfileText text = Parse(bytes);
        if (!edit(text)) {
            ::close(fd);
            return true;  // nothing to change
        }
        // Placed beside the target because rename replaces in one step only within one file
        // system. The process id keeps names of different processes apart, the counter those of
        // threads in one process.
        const std::string temp =
            path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            ::close(fd);
            return false;
        }
        // The text must reach the disk before the rename makes it visible, or a crash could leave
        // the path naming an incomplete file. The new file starts as 0600 and takes over the
        // permissions of the old one.
        bool ok = ::fchmod(out, held.st_mode & 07777) == 0 && WriteAll(out, Serialise(text)) && ::fsync(out) == 0;
        // close stands first so that it runs even after a failure; an error it reports also stops
        // the rename.
        ok = (::close(out) == 0) && ok;
        // Renamed while the old file is still locked, so a writer waiting for that lock wakes to
        // find the path naming another file and tries again.
        if (ok)
            ok = ::rename(temp.c_str(), path.c_str()) == 0;
        if (!ok)
            ::unlink(temp.c_str());
        ::close(fd);
        return ok;
    }
    return false;
}

bool HasLineBreak(std::wstring_view s)
{
    return s.find_first_of(L"\r\n") != std::wstring_view::npos;
}

std::wstring Unquote(std::wstring_view v)
{
    // The length test matters for a lone quote, which is its own first and last character. "
    // padded  " with its quotes has 12 characters and keeps the inner 10, blanks included.
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == L'"' || v.front() == L'\''))
        v = v.substr(1, v.size() - 2);
    return std::wstring(v);
}

// std::nullopt stands for a missing file, section or key alike, so callers can tell these from a
// key that is present with an empty value. The value is copied out, as the parsed lines end with
// this call.
std::optional<std::wstring> FindValue(std::wstring_view section, std::wstring_view key, const std::wstring& path)
{
    std::string bytes;
    if (!ReadFile(kvpath::Utf8FromWide(path), bytes))
        return std::nullopt;
    const ProfileText text = Parse(bytes);
    const SectionRange range = FindSection(text, Trim(section));
    if (range.header == std::string::npos)
        return std::nullopt;
    const std::wstring_view k = Trim(key);
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const LineInfo info = Classify(text.lines[i]);
        if (info.kind == LineKind::Key && SameName(info.name, k))
            return Unquote(info.value);
    }
    return std::nullopt;
}

}  // namespace

std::wstring GetPrivateProfileString(std::wstring_view section, std::wstring_view key, std::wstring_view def,
                                     std::size_t maxChars, const std::wstring& path)
{
    // Without this, maxChars - 1 below would wrap to a huge count and nothing would be cut.
    if (maxChars == 0)
        return {};
    std::optional<std::wstring> value = FindValue(section, key, path);
    std::wstring result;
    if (value) {
        result = std::move(*value);
    } else {
        while (!def.empty() && (def.back() == L' ' || def.back() == L'\t'))
            def.remove_suffix(1);
        result.assign(def);
    }
    if (result.size() > maxChars - 1)
        result.resize(maxChars - 1);
    return result;
}

int GetPrivateProfileInt(std::wstring_view section, std::wstring_view key, int def, const std::wstring& path)
{
    const std::optional<std::wstring> value = FindValue(section, key, path);
    if (!value || value->empty())
        return def;
    std::size_t i = 0;
    // Blanks inside quotes survive Unquote, so a value stored as "  42" still has some to skip.
    while (i < value->size() && IsBlank((*value)[i]))
        ++i;
    bool negative = false;
    if (i < value->size() && ((*value)[i] == L'-' || (*value)[i] == L'+')) {
        negative = (*value)[i] == L'-';
        ++i;
    }
    // Unsigned arithmetic wraps where a signed overflow would be undefined: 4294967297 is 2^32 + 1
    // and ends as 1.
    std::uint32_t n = 0;
    for (; i < value->size() && (*value)[i] >= L'0' && (*value)[i] <= L'9'; ++i)
        n = n * 10u + static_cast<std::uint32_t>((*value)[i] - L'0');
    if (negative)
        n = 0u - n;
    return static_cast<int>(n);
}

bool WritePrivateProfileString(std::wstring_view section, std::wstring_view key,
                               std::optional<std::wstring_view> value, const std::wstring& path)
{
    // Names are checked after trimming but the value as given: a key "k\n" is stored as "k", while
    // a value ending in a line break is refused.
    const std::wstring_view s = Trim(section);
    const std::wstring_view k = Trim(key);
    if (s.empty() || k.empty() || HasLineBreak(s) || HasLineBreak(k) || s.find(L']') != std::wstring_view::npos ||
        k.find(L'=') != std::wstring_view::npos || k.front() == L'[' || k.front() == L';')
        return false;
    if (value && HasLineBreak(*value))
        return false;
    // ModifyFile would create the file only to find nothing to delete in it.
    if (!value && !kvpath::PathExists(path))
        return true;
    return ModifyFile(path, [&](ProfileText& text) {
        // The search runs on the text read under the lock, so it sees what other writers stored
        // before.
        SectionRange range = FindSection(text, s);
        if (range.header == std::string::npos) {
            if (!value)
                return false;
            // A blank line sets the new section apart, unless the file is empty or already ends
            // with one.
            if (!text.lines.empty() && !Trim(text.lines.back()).empty())
                text.lines.emplace_back();
            text.lines.push_back(L"[" + std::wstring(s) + L"]");
            text.lines.push_back(std::wstring(k) + L"=" + std::wstring(*value));
            return true;
        }
        for (std::size_t i = range.header + 1; i < range.end; ++i) {
            const LineInfo info = Classify(text.lines[i]);
            if (info.kind == LineKind::Key && SameName(info.name, k)) {
                // The line is rebuilt, so it takes the caller's spelling of the key and loses
                // blanks around '='.
                if (value)
                    text.lines[i] = std::wstring(k) + L"=" + std::wstring(*value);
                else
                    text.lines.erase(text.lines.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        }
        if (!value)
            return false;
        text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(range.lastContent),
                          std::wstring(k) + L"=" + std::wstring(*value));
        return true;
    });
}

bool DeletePrivateProfileSection(std::wstring_view section, const std::wstring& path)
{
    const std::wstring_view s = Trim(section);
    if (!kvpath::PathExists(path))
        return true;
    return ModifyFile(path, [&](ProfileText& text) {
        const SectionRange range = FindSection(text, s);
        if (range.header == std::string::npos)
            return false;
        // The blank lines before the next header go too. A later section of the same name stays
        // and is the one found from then on.
        text.lines.erase(text.lines.begin() + static_cast<std::ptrdiff_t>(range.header),
                         text.lines.begin() + static_cast<std::ptrdiff_t>(range.end));
        return true;
    });
}

std::vector<std::wstring> GetPrivateProfileKeys(std::wstring_view section, const std::wstring& path)
{
    std::vector<std::wstring> keys;
    std::string bytes;
    if (!ReadFile(kvpath::Utf8FromWide(path), bytes))
        return keys;
    const ProfileText text = Parse(bytes);
    const SectionRange range = FindSection(text, Trim(section));
    if (range.header == std::string::npos)
        return keys;
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const LineInfo info = Classify(text.lines[i]);
        // A key that occurs twice is listed twice, although reads see only the first.
        if (info.kind == LineKind::Key)
            keys.emplace_back(info.name);
    }
    return keys;
}

}  // namespace kvini
