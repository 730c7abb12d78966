#pragma once
// MD5 digests (RFC 1321) as 32 lower-case hexadecimal digits.
#include <string>

#include "base/KVBaseExport.h"

// Digest of the text's bytes up to its NUL; a null text digests no bytes.
KVBASE_API std::wstring GetMD5(const char* text);

// A fingerprint of the middle of a file, not of its content: the digest of
// up to 512 bytes read from offset floor(length / 2). Peers compare these
// values to recognise a file they already hold, so the rule must not change.
// "" when the file cannot be opened.
KVBASE_API std::wstring GetFileMD5(const std::wstring& path);
