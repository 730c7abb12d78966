#pragma once
// Conversions between the windows' wide text, the narrow "ANSI" text of
// command packets and wire records, and UTF-8 (the XML files).
//
// The narrow text on the wire is GBK (code page 936) wherever the process's
// ANSI code page is 936 or 950. With 950 (Big5, traditional Chinese) text
// coming in is shown in traditional characters and text going out is turned
// back into GBK, so that peers on simplified systems read it. Any other code
// page is used as it is.
//
// Every conversion takes its text up to the first NUL; what an intermediate
// code page cannot hold comes out as '?'. The functions keep no state and may
// be called from any thread.
#include <cstddef>
#include <string>

#include "base/KVBaseExport.h"

// The process's ANSI code page: 936 until changed. Set it once at start-up,
// before other threads convert text.
KVBASE_API unsigned GetAnsiCodePage();
// False (and the setting kept) for a code page this system cannot convert.
KVBASE_API bool SetAnsiCodePage(unsigned codePage);

KVBASE_API std::wstring PA2W(const std::string& text);
KVBASE_API std::string PW2A(const std::wstring& text);
KVBASE_API std::string ANSI2UTF8(const std::string& text);
KVBASE_API std::string UTF82ANSI(const std::string& text);
KVBASE_API std::string WCS2UTF8(const std::wstring& text);
KVBASE_API std::wstring UTF82WCS(const std::string& text);

// Converts src (up to its NUL) from one code page to another through UTF-16
// and writes the result, NUL-terminated, into dst; returns the bytes written,
// the NUL included (0 when nothing could be written). Code page 0 is the ANSI
// code page, 65001 UTF-8. At most 4096 UTF-16 units are converted and at most
// dstSize bytes (8192 when not given, which dst must then hold) are written;
// longer text is cut at a character boundary.
KVBASE_API int UTF8Decode(unsigned fromCodePage, unsigned toCodePage, const char* src, char* dst,
                          std::size_t dstSize = 8192);

// Explicit UTF-16 for files and wire records that hold it; wchar_t is UTF-32
// here. Lone surrogates become '?'.
KVBASE_API std::u16string WCS2UTF16(const std::wstring& text);
KVBASE_API std::wstring UTF162WCS(const std::u16string& text);

// Path text as the file system takes it (UTF-8), without passing through the
// ANSI code page.
KVBASE_API std::string WCS2FSPath(const std::wstring& path);
KVBASE_API std::wstring FSPath2WCS(const std::string& path);
