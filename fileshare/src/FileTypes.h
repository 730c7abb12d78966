#pragma once
// File types, sizes and path functions of the file-sharing lists and
// records. The type class travels to the server with every shared file
// ("filetype") and is what searches filter by, so the extension table is the
// one every client uses.
//
// No state; any thread.
#include <cstdint>
#include <string>

// 0 none, 1 "Audio", 2 "Video", 3 "Image", 4 "Pro", 5 "Doc", 6 "Arc", 7 "Iso":
// by the name's text from its last "." on, lower-cased.
int GetTypeCode(const std::wstring& name);
std::wstring GetTypeClass(const std::wstring& name);
// The label shown for a class text (exact case); empty for anything else.
std::wstring GetTypeLabel(const std::wstring& typeClass);

// "0 Bytes", "512 B", "1.50 KB", "1.0 KB/s": each unit is used up to 1000 of
// itself. kilo: the value counts kilobytes.
std::wstring FormatSize(double value, bool kilo, bool perSecond, int precision);

// The extension after the last separator, from its last "." ("" when none).
std::wstring ExtensionOfPath(const std::wstring& path);
// The text before the path's last "." (all of it when there is none).
std::wstring PathWithoutExtension(const std::wstring& path);

std::wstring IntToText(std::int32_t n);
// strtoul's reading: blanks, a sign (a minus negates modulo 2^32), the leading
// digits; 0 without digits, 4294967295 when it does not fit in 32 bits.
std::uint32_t TextToU32(const std::wstring& text);
