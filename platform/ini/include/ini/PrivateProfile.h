#pragma once
// Private-profile files ("name=value" lines under "[section]" headers) with
// the rules the suite's settings were written for:
// - section and key names compare case-insensitively, the first match wins;
// - blanks around names and values are dropped, and one pair of matching
//   quotes around a value is removed;
// - a missing file reads as empty and is created by the first write;
// - a write changes one line in place (or appends the key at the end of its
//   section, the section at the end of the file) and keeps every other line,
//   comments included;
// - integers read as their leading decimal digits (with a sign), 0 when none.
//
// Every call reads or writes the file itself, so several accessors and
// several processes share one file and the last write of a key wins. Writers
// in different processes are serialised by a lock on the file, and a new
// content replaces the old one in one step, so a reader never sees half a
// file. The file is kept in UTF-8; one that starts with a UTF-16 byte-order
// mark stays UTF-16, and a legacy file in the Chinese ANSI code page is read
// as such. Any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvini {

// The value, at most maxChars - 1 characters of it (as a buffer of maxChars
// would hold); def (its trailing blanks removed) when the key is missing.
std::wstring GetPrivateProfileString(std::wstring_view section, std::wstring_view key, std::wstring_view def,
                                     std::size_t maxChars, const std::wstring& path);

// The value's leading decimal number; def when the key is missing or empty.
// Out-of-range numbers wrap to 32 bits.
int GetPrivateProfileInt(std::wstring_view section, std::wstring_view key, int def, const std::wstring& path);

// Writes key=value in the section; std::nullopt deletes the key. False when
// the file cannot be written, and for names or values that would change the
// file's structure (a line break anywhere, '=' in a key, ']' in a section, a
// key beginning with '[' or ';'): those are refused rather than written.
bool WritePrivateProfileString(std::wstring_view section, std::wstring_view key,
                               std::optional<std::wstring_view> value, const std::wstring& path);

// Removes the section with its keys; true also when it was not there.
bool DeletePrivateProfileSection(std::wstring_view section, const std::wstring& path);

// The key names of the section in file order (empty when it is missing).
std::vector<std::wstring> GetPrivateProfileKeys(std::wstring_view section, const std::wstring& path);

}  // namespace kvini
