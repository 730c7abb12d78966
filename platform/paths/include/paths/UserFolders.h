#pragma once
// The per-user folders of the suite (XDG base directories) and the UTF-8 form
// in which file names reach the file system. Holds no state: the environment
// is read on every call, so a test can point the folders elsewhere.
// Any thread.
#include <string>
#include <string_view>

namespace kvpath {

// The folder name of the suite inside the user's data, configuration and
// runtime folders.
inline constexpr wchar_t kSuiteFolder[] = L"kvsuite";

// Wide text (UTF-32 here) to UTF-8 and back; what is not valid comes out as
// U+FFFD, so a name never loses its neighbours.
std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view text);

// $XDG_DATA_HOME (or ~/.local/share) + "/kvsuite/", ending with '/'. The
// folder is not created here.
std::wstring UserDataFolder();

// $XDG_CONFIG_HOME (or ~/.config) + "/kvsuite/", ending with '/'; not created.
std::wstring UserConfigFolder();

// A folder only this user can reach, for sockets and lock files:
// $XDG_RUNTIME_DIR + "/kvsuite/", or "/tmp/kvsuite-<uid>/" when the variable
// is unset. Created with mode 0700 when missing; refused ("" returned) when it
// is a link, belongs to another user or is open to others, since another
// user could then put a socket of their own in our place.
std::wstring UserRuntimeFolder();

// Makes sure the folder and its parents exist with the given mode for the
// folders it creates; true when it is a folder afterwards.
bool MakeFolders(const std::wstring& path, unsigned mode = 0755);

// True when something (file or folder) exists at the path.
bool PathExists(const std::wstring& path);

}  // namespace kvpath
