#pragma once
// Small routines the shell and the contact handling share: text and number
// conversion, file and folder routines, a named flag, starting a program.
// They keep no state. Paths may be given in the settings' Windows form; they
// are mapped (kvpath::MapWindowsPath) where they reach the file system.
// Any thread.
#include <cstdint>
#include <string>
#include <vector>

// Decimal, as wcstoul: leading blanks skipped, stops at the first non-digit,
// 0 when there is none. Values above 32 bits wrap (user ids are 32-bit).
std::uint32_t StrToUL(const std::wstring& text);
std::wstring IntToStr(int value);

// Empties pieces, cuts text at every character found in separators and
// appends the pieces in order, the (possibly empty) rest after the last
// separator included; returns the count (separators found + 1).
int SplitString(std::vector<std::wstring>& pieces, const std::wstring& text, const std::wstring& separators);

// False when the text holds one of / \ : * ? " < > |; the empty text is valid.
bool IsValidFileName(const std::wstring& text);

// The text after the last '.'; the whole name without one; empty after a
// trailing '.'.
std::wstring GetFileExt(const std::wstring& fileName);

bool IsFileExist(const std::wstring& path);

// Low 32 bits of the size of the first file matching the path (wildcards
// allowed); 0 when none matches.
std::uint32_t GetFileSizeByName(const std::wstring& path);

// Copies every file of the source tree into the same place below the
// destination, creating folders and overwriting files; failures are skipped.
// Returns the relative paths of the files copied.
std::vector<std::wstring> CopyFolderFiles(const std::wstring& source, const std::wstring& destination);
// The same from the current directory.
std::vector<std::wstring> CopyFolderFiles(const std::wstring& destination);

// Deletes every file in the folder and its subfolders; the folders stay.
// Always true.
bool DeleteFolderFiles(const std::wstring& folder);
// Deletes the files directly in the folder. Always true.
bool DeleteFilesInFolder(const std::wstring& folder);

std::wstring GetModuleFileTitle();

// Takes the named flag for the life of the process; true when it existed.
bool IsMutexExist(const std::wstring& name);

// Runs program with the blank-separated arguments (no shell is involved:
// quotes and other signs reach the program as they are) and waits for it.
bool RunProgramAndWait(const std::wstring& program, const std::wstring& arguments);

// Loads the library, calls its DllRegisterServer when it has one, unloads
// it; false when it cannot be loaded.
bool RegisterServerDll(const std::wstring& path);
