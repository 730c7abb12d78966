#pragma once
// File questions of the session windows. No state; any thread.
#include <cstdint>
#include <string>

// True when something exists at the path (a file, a folder, anything).
bool FileExists(const std::wstring& path);
// The low 32 bits of a file's size; 0 when there is no file at the path (a
// folder has none).
std::uint32_t GetFileSize32(const std::wstring& path);
