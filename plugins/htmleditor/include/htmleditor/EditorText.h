#pragma once
// The small text functions of the HTML editor, without a window: they run on
// whichever thread calls them and keep no state.
#include <cstdint>
#include <string>
#include <variant>

// Text to 7-bit: every character above 126 becomes "&#x%04X;", which an HTML
// parser turns back, so no code page stands between the editor and the text.
std::string EscapeToAscii(const std::wstring& text);

// The fragment without one enclosing tag pair (tag compared without regard to
// case), after trimming blanks, tabs, CR and LF at both ends; otherwise the
// trimmed fragment.
std::wstring StripOuterTag(const std::wstring& html, const std::wstring& tag);

// text without affix once at its end (suffix) or start, compared without
// regard to case.
std::wstring StripAffix(const std::wstring& text, const std::wstring& affix, bool suffix);

// "%" and two hexadecimal digits become that one character (no UTF-8
// decoding); any other "%" stays as it is.
std::wstring DecodePercent(const std::wstring& text);

// An attribute or command value as the editor's callers read it.
using EditorValue = std::variant<std::monostate, std::int32_t, bool, std::wstring>;
// "%d" of an integer, "-1" or "0" for a boolean, a string as it is, "" for
// anything else.
std::wstring VariantToString(const EditorValue& value);

// text as one JavaScript string literal, quotes included, safe to place in a
// script and inside an HTML page: quotes, backslashes, control characters,
// "<" (so "</script>" cannot end the script) and U+2028/U+2029 are escaped.
std::string JsonStringLiteral(const std::string& utf8);

// The leading decimal integer of a CSS length converted to pixels ("pt",
// "mm", "cm", "pc", "in" after the first character, else pixels); 0 without
// a number. Saturates instead of wrapping.
std::uint32_t CssLengthToPx(const std::wstring& text);

// The editor's text between the windows' wide strings and libxml2's UTF-8,
// directly: no code page stands between (a character GBK lacks survives), and
// a large document converts in one pass. Malformed UTF-8 becomes U+FFFD.
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& utf8);

// ASCII upper and lower case of a text; other characters as they are.
std::wstring AsciiUpper(std::wstring text);
std::string AsciiLower(std::string text);
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);
