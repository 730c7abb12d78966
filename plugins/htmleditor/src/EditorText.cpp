/*
 * Text helpers for the editor: they convert between wide text, UTF-8 and ASCII, strip tags and
 * affixes, and turn values and CSS lengths into other forms. The functions share no state and work
 * on copies, so the order of calls does not matter. Letter case is folded for ASCII letters only.
 * None of them reports an error: text that does not fit is passed through, replaced or read as
 * zero, depending on the function.
 */
#include "htmleditor/EditorText.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// The no-break space is not in this set, so a blank cell's content survives trimming.
bool IsTrimmed(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

std::wstring Trim(const std::wstring& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsTrimmed(text[begin]))
        ++begin;
    while (end > begin && IsTrimmed(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Does not depend on the locale, so tag names compare the same on each system.
wchar_t UpperChar(wchar_t c)
{
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool StartsNoCase(const std::wstring& text, std::size_t at, const std::wstring& part)
{
    // Testing the position first keeps the unsigned subtraction from wrapping.
    if (at > text.size() || text.size() - at < part.size())
        return false;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (UpperChar(text[at + i]) != UpperChar(part[i]))
            return false;
    }
    return true;
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

}  // namespace

std::wstring AsciiUpper(std::wstring text)
{
    for (wchar_t& c : text)
        c = UpperChar(c);
    return text;
}

std::string AsciiLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b)
{
    // With equal sizes a prefix match is a match of the whole text.
    return a.size() == b.size() && StartsNoCase(a, 0, b);
}

// Writes characters above 126 as hexadecimal references: U+00A0 becomes &#x00A0; and U+1F600
// becomes &#x1F600;. Markup characters such as < and & pass unchanged, so HTML stays HTML. The
// text ends at the first NUL.
std::string EscapeToAscii(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == 0)
            break;
        if (static_cast<std::uint32_t>(c) > 126) {
            char ref[16];
            std::snprintf(ref, sizeof ref, "&#x%04X;", static_cast<unsigned>(c));
            out += ref;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Takes off one enclosing tag pair, with any attributes on the opening tag, and gives back what
// lies between. Text that is not enclosed comes back trimmed but otherwise whole. For
// "<DIV>x</DIV>" the first > is at 4 and the closing tag takes 6 of 12 characters, which leaves
// the one character at 5.
std::wstring StripOuterTag(const std::wstring& html, const std::wstring& tag)
{
    const std::wstring trimmed = Trim(html);
    const std::wstring open = L"<" + AsciiUpper(tag);
    const std::wstring close = L"</" + AsciiUpper(tag) + L">";
    if (!StartsNoCase(trimmed, 0, open) || trimmed.size() < open.size() + close.size() ||
        !StartsNoCase(trimmed, trimmed.size() - close.size(), close))
        return trimmed;
    const std::size_t gt = trimmed.find(L'>', open.size());
    // The > found may belong to the closing tag, as in "<DIV</DIV>", and then there is no content
    // to cut out.
    if (gt == std::wstring::npos || gt + 1 > trimmed.size() - close.size())
        return trimmed;
    return trimmed.substr(gt + 1, trimmed.size() - close.size() - gt - 1);
}

// Removes the affix once at most, in any letter case: a text ending in two &nbsp; keeps one of
// them.
std::wstring StripAffix(const std::wstring& text, const std::wstring& affix, bool suffix)
{
    if (text.empty() || affix.empty() || text.size() < affix.size())
        return text;
    if (suffix)
        return StartsNoCase(text, text.size() - affix.size(), affix) ? text.substr(0, text.size() - affix.size())
                                                                     : text;
    return StartsNoCase(text, 0, affix) ? text.substr(affix.size()) : text;
}

// "%41" gives 4 * 16 + 1 = 65, the letter A, while a % without two hex digits after it is kept.
// Each escape becomes one character, so the bytes of a UTF-8 sequence are not joined here. Decoded
// output is not read again: "%2541" gives "%41".
std::wstring DecodePercent(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out += static_cast<wchar_t>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::wstring VariantToString(const EditorValue& value)
{
    if (const auto* n = std::get_if<std::int32_t>(&value))
        return std::to_wstring(*n);
    // True is -1, as in an Automation VARIANT_BOOL.
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? L"-1" : L"0";
    if (const auto* s = std::get_if<std::wstring>(&value))
        return *s;
    return L"";
}

std::string JsonStringLiteral(const std::string& utf8)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '<':
            out += "\\u003C";
            break;
        case '>':
            out += "\\u003E";
            break;
        case '&':
            out += "\\u0026";
            break;
        default:
            if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04X", c);
                out += esc;
            } else if (c == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ||
                        static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
                // Line and paragraph separators end a string literal in older
                // JavaScript engines.
                out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                // Together with the loop's own step this passes all three bytes of the separator.
                i += 2;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

// Reads a leading whole number and scales it by the unit: "12pt" gives 12 * 4 / 3 = 16 and "10mm"
// gives 380 / 10 = 38. Multiplying first keeps the precision, and the result is rounded down. A
// number without one of the listed units counts as pixels.
std::uint32_t CssLengthToPx(const std::wstring& text)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t n = 0;
    // The cap at each step leaves room in 64 bits for the next digit and for the factors below.
    for (std::size_t i = 0; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(text[i] - L'0'), kMax);
    if (n == 0)
        return 0;
    // The rest may still begin with digits, as in "2PT" from "12pt", so the unit is searched for
    // and not compared.
    const std::wstring unit = text.size() > 1 ? AsciiUpper(text.substr(1)) : std::wstring();
    std::uint64_t px = n;
    if (unit.find(L"PT") != std::wstring::npos)
        px = n * 4 / 3;
    else if (unit.find(L"MM") != std::wstring::npos)
        px = n * 38 / 10;
    else if (unit.find(L"CM") != std::wstring::npos)
        px = n * 38;
    else if (unit.find(L"PC") != std::wstring::npos)
        px = n * 16;
    else if (unit.find(L"IN") != std::wstring::npos)
        px = n * 96;
    return static_cast<std::uint32_t>(std::min(px, kMax));
}

// Takes each wchar_t as one code point. A surrogate or a value above 0x10FFFF cannot be encoded
// and becomes U+FFFD. U+20AC, for example, becomes E2 82 AC.
std::string WideToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        std::uint32_t c = static_cast<std::uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring Utf8ToWide(const std::string& utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        // Number of bytes that must follow the lead byte. Bytes 0x80 to 0xC1 cannot start a
        // character and give -1.
        const int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
        std::uint32_t c = extra == 3 ? b & 0x07u : extra == 2 ? b & 0x0Fu : b & 0x1Fu;
        bool ok = extra > 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + static_cast<std::size_t>(k) >= n) {
                ok = false;
                break;
            }
            const unsigned char t = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3Fu);
        }
        // The smallest value that needs this length. Overlong forms such as E0 80 80 fall below it
        // and are rejected.
        const std::uint32_t least = extra == 3 ? 0x10000 : extra == 2 ? 0x800 : 0x80;
        if (!ok || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += static_cast<wchar_t>(0xFFFD);
            // Only one byte is skipped after an error, so good text behind it is still read: E2 82
            // 41 gives two U+FFFD and then A.
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}
