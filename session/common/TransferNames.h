#pragma once
// Names of the files a transfer touches. An offered name comes from the peer
// and becomes part of a path twice (the cache folder followed by the name,
// the received-files folder followed by the name), so it is cut to a plain
// file name before it is used anywhere.
//
// No state; any thread.
#include <cstdint>
#include <string>

// The name given to an offered name that has nothing left.
inline constexpr wchar_t kUnnamedFile[] = L"未命名";
// The longest file name the file systems keep, in bytes of the path's
// encoding.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The offered name as a file name of one folder: the part after the last
// "/" or "\", without control characters; "", "." and ".." become
// kUnnamedFile; cut to kMaxFileNameBytes, keeping the extension.
std::wstring SanitizeOfferedName(const std::wstring& offered);

// A name free in the folder: the name itself while nothing exists at
// folder + name, else the name split at its first dot and rebuilt as
// "left(n).right" for n = 1, 2, ... (a name without a dot: "(n).name").
// folder ends with a "/" or is empty.
std::wstring MakeUniqueFileName(const std::wstring& folder, const std::wstring& name);

// The folder of a path with its trailing "/" ("" without one), and the
// path's last part.
std::wstring FolderOfPath(const std::wstring& path);
std::wstring FileNameOfPath(const std::wstring& path);

// The wire's sizes are 32 bits: a file of 4 GiB or more cannot be offered.
bool IsTooLargeToSend(const std::wstring& path);
// The text shown for such a file (name: its file-name part).
std::wstring TooLargeToSendText(const std::wstring& name);
