#pragma once
// Code-page text through iconv. Holds no setting: which code page a caller
// means is its own business (the process's ANSI code page is a setting of
// KVBase32). Safe on any thread; each thread keeps its own open descriptors.
// Wide text here is the platform's wchar_t (UTF-32); UTF-16 that crosses a
// byte boundary is the caller's to convert.
#include <string>
#include <string_view>

namespace kvcp {

// Code page numbers as the wire and the settings name them.
inline constexpr unsigned kGbk = 936;
inline constexpr unsigned kBig5 = 950;
inline constexpr unsigned kUtf8 = 65001;

// The character written for whatever the target code page cannot hold, and
// for bytes that are not valid in the source code page.
inline constexpr char kDefaultChar = '?';

// True when iconv can convert both ways between this code page and Unicode.
bool IsSupported(unsigned codePage);

// Decodes bytes of a code page; invalid or cut-off sequences become '?'.
// An unsupported code page gives "".
std::wstring Decode(unsigned codePage, std::string_view bytes);

// Encodes wide text; characters the code page lacks become '?'. An
// unsupported code page gives "".
std::string Encode(unsigned codePage, std::wstring_view text);

}  // namespace kvcp
