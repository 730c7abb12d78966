#pragma once
// Folders of the running program and the file-name part of a path. Paths use
// '/'; text from elsewhere written with '\\' is accepted where it is parsed.
#include <string>

#include "base/KVBaseExport.h"

// The folder of the program's executable (not of the library that asks),
// ending with '/', so that a relative name can be appended directly; "" when
// it cannot be found.
KVBASE_API std::wstring GetAplicationPath();

// The system's temporary folder without a trailing '/' ("/" stays "/").
KVBASE_API std::wstring GetTempDirectoryPath();

// The file-name part of a path: '\\' counts as '/', trailing separators are
// dropped, and the text after the last separator is returned; the whole
// normalised path when it holds no separator after its first character.
KVBASE_API std::wstring AfxGetFilePathName(const std::wstring& path);
