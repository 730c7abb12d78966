/*
 * Converts text between wide strings, the process's narrow code page, UTF-8 and UTF-16. The narrow
 * side depends on g_ansiCodePage, which starts as GBK; when it is Big5, several conversions also
 * change simplified characters to traditional ones and pass through GBK. Conversions of strings
 * stop at the first NUL, except the UTF-16 pair, which handles the whole text. A wide character
 * holds a full code point.
 */
#include "base/TextConv.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "codepage/ChineseScript.h"
#include "codepage/CodePage.h"

namespace {

// Some conversions read this more than once in a single call, so it should be settled before other
// threads start converting.
std::atomic<unsigned> g_ansiCodePage{kvcp::kGbk};

// The view points into the argument and is valid only while that string lives unchanged.
std::string_view UpToNul(const std::string& s)
{
    return std::string_view(s.data(), std::strlen(s.c_str()));
}

std::wstring_view UpToNul(const std::wstring& s)
{
    const std::size_t n = s.find(L'\0');
    return std::wstring_view(s.data(), n == std::wstring::npos ? s.size() : n);
}

std::wstring Decode(unsigned cp, std::string_view s) { return kvcp::Decode(cp, s); }
std::string Encode(unsigned cp, std::wstring_view s) { return kvcp::Encode(cp, s); }

// The narrow form of the traditional mapping works inside GBK text, so a
// traditional character that GBK lacks is lost at this point already.
std::string GbkSimplifiedToTraditional(std::string_view gbk)
{
    return Encode(kvcp::kGbk, kvcp::SimplifiedToTraditional(Decode(kvcp::kGbk, gbk)));
}

// Characters keep their form; only the encoding changes.
std::string Big5ToGbk(std::string_view big5)
{
    return Encode(kvcp::kGbk, Decode(kvcp::kBig5, big5));
}

std::string GbkToBig5Traditional(std::string_view gbk)
{
    return Encode(kvcp::kBig5, Decode(kvcp::kGbk, GbkSimplifiedToTraditional(gbk)));
}

std::wstring NarrowToWide(std::string_view s)
{
    return Decode(GetAnsiCodePage(), s);
}

std::string WideToNarrow(std::wstring_view w)
{
    const unsigned cp = GetAnsiCodePage();
    if (cp == kvcp::kBig5)
        return Encode(kvcp::kBig5, kvcp::SimplifiedToTraditional(w));
    return Encode(cp, w);
}

unsigned ResolveCodePage(unsigned cp)
{
    // CP_ACP, CP_OEMCP and CP_THREAD_ACP all mean the process's own here.
    return (cp == 0 || cp == 1 || cp == 3) ? GetAnsiCodePage() : cp;
}

std::size_t Utf16Units(std::wstring_view w)
{
    std::size_t n = 0;
    for (wchar_t c : w)
        n += static_cast<std::uint32_t>(c) > 0xFFFF ? 2 : 1;
    return n;
}

}  // namespace

unsigned GetAnsiCodePage()
{
    return g_ansiCodePage.load(std::memory_order_relaxed);
}

bool SetAnsiCodePage(unsigned codePage)
{
    if (!kvcp::IsSupported(codePage))
        return false;
    g_ansiCodePage.store(codePage, std::memory_order_relaxed);
    return true;
}

// Under Big5 the narrow input is still read as GBK and comes out in traditional characters; PW2A
// likewise returns GBK bytes then. ANSI2UTF8 and UTF82ANSI, by contrast, use real Big5 bytes on
// their narrow side.
std::wstring PA2W(const std::string& text)
{
    const std::string_view in = UpToNul(text);
    if (GetAnsiCodePage() == kvcp::kBig5)
        return Decode(kvcp::kBig5, GbkToBig5Traditional(in));
    return NarrowToWide(in);
}

std::string PW2A(const std::wstring& text)
{
    const std::wstring_view in = UpToNul(text);
    const unsigned cp = GetAnsiCodePage();
    if (cp == kvcp::kBig5)
        return Big5ToGbk(Encode(kvcp::kBig5, kvcp::SimplifiedToTraditional(in)));
    return Encode(cp, in);
}

std::string ANSI2UTF8(const std::string& text)
{
    const std::string_view in = UpToNul(text);
    const unsigned cp = GetAnsiCodePage();
    std::wstring wide;
    if (cp == kvcp::kBig5)
        wide = Decode(kvcp::kGbk, Big5ToGbk(in));
    else
        wide = Decode(cp, in);
    return Encode(kvcp::kUtf8, wide);
}

std::string UTF82ANSI(const std::string& text)
{
    const std::wstring wide = Decode(kvcp::kUtf8, UpToNul(text));
    const unsigned cp = GetAnsiCodePage();
    if (cp == kvcp::kBig5)
        return GbkToBig5Traditional(Encode(kvcp::kGbk, wide));
    return Encode(cp, wide);
}

// Goes through the narrow code page, so characters it lacks do not survive even though UTF-8 could
// hold them. UTF82WCS takes the same detour back.
std::string WCS2UTF8(const std::wstring& text)
{
    return ANSI2UTF8(WideToNarrow(UpToNul(text)));
}

std::wstring UTF82WCS(const std::string& text)
{
    return NarrowToWide(UTF82ANSI(text));
}

// Returns the bytes written including the NUL: 0 only when there is no buffer, 1 for a null or
// empty source. Text that is too long is cut, not refused.
int UTF8Decode(unsigned fromCodePage, unsigned toCodePage, const char* src, char* dst, std::size_t dstSize)
{
    if (!dst || dstSize == 0)
        return 0;
    dst[0] = '\0';
    if (!src)
        return 1;
    // Callers size their buffers for 4096 UTF-16 units and dstSize bytes, the NUL
    // included in each.
    constexpr std::size_t kMaxUnits = 4096 - 1;
    std::wstring wide = Decode(ResolveCodePage(fromCodePage), std::string_view(src, std::strlen(src)));
    std::size_t units = 0;
    std::size_t keep = 0;
    for (; keep < wide.size(); ++keep) {
        const std::size_t u = static_cast<std::uint32_t>(wide[keep]) > 0xFFFF ? 2 : 1;
        // Stops before a character that would fit only by half: at 4094 units, one needing two is
        // left out.
        if (units + u > kMaxUnits)
            break;
        units += u;
    }
    wide.resize(keep);

    const unsigned to = ResolveCodePage(toCodePage);
    std::string out = Encode(to, wide);
    if (out.size() + 1 > dstSize) {
        // Longest prefix of characters whose encoding fits.
        std::size_t lo = 0, hi = wide.size();
        while (lo < hi) {
            // Rounding up makes the search end: with lo = 3 and hi = 4, rounding down would pick 3
            // again and again. A length of 0 fits in any buffer, since only the NUL remains.
            // Counting characters rather than bytes keeps a multi-byte character whole.
            const std::size_t mid = (lo + hi + 1) / 2;
            if (Encode(to, std::wstring_view(wide.data(), mid)).size() + 1 <= dstSize)
                lo = mid;
            else
                hi = mid - 1;
        }
        out = Encode(to, std::wstring_view(wide.data(), lo));
    }
    std::memcpy(dst, out.data(), out.size());
    dst[out.size()] = '\0';
    return static_cast<int>(out.size() + 1);
}

std::u16string WCS2UTF16(const std::wstring& text)
{
    std::u16string out;
    out.reserve(Utf16Units(text));
    for (wchar_t wc : text) {
        const auto c = static_cast<std::uint32_t>(wc);
        if (c < 0x10000) {
            // Surrogate values are no characters by themselves and would be mistaken for half a
            // pair in the output.
            out.push_back((c >= 0xD800 && c < 0xE000) ? u'?' : static_cast<char16_t>(c));
        } else if (c <= 0x10FFFF) {
            // Example: 0x1F600 leaves 0xF600, whose upper part 0x3D and lower ten bits 0x200 give
            // the pair D83D DE00.
            const std::uint32_t v = c - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(u'?');
        }
    }
    return out;
}

std::wstring UTF162WCS(const std::u16string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // The length test comes before the look at the next unit, so a high surrogate at the very
        // end falls through to the question mark.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            const std::uint32_t v = 0x10000 + ((static_cast<std::uint32_t>(c) - 0xD800) << 10) +
                                    (static_cast<std::uint32_t>(text[i + 1]) - 0xDC00);
            out.push_back(static_cast<wchar_t>(v));
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            out.push_back(L'?');
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

// File-system paths are UTF-8 whatever the narrow code page is, so names keep characters that page
// lacks.
std::string WCS2FSPath(const std::wstring& path)
{
    return Encode(kvcp::kUtf8, UpToNul(path));
}

std::wstring FSPath2WCS(const std::string& path)
{
    return Decode(kvcp::kUtf8, UpToNul(path));
}
