#pragma once
// Per-user protection of the passwords kept in settings files. A protected
// value is the Base64 text of "KVS1", a 12-byte nonce and the AES-256-GCM
// cipher text with its 16-byte tag, under a key that only this user can
// read: 32 random bytes in the file "secret.key" (mode 0600) in the suite's
// configuration folder (kvpath::UserConfigFolder), made on first use. Every
// program of the suite that reads or writes such a value links this library,
// so they all protect the same way. Any thread.
#include <optional>
#include <string>
#include <string_view>

class CIniFile;

namespace kvsecret {

enum class SecretForm {
    Protected,   // a protected text that this user's key opened
    Clear,       // not a protected text: a value written before protection
    Unreadable,  // a protected text this key cannot open (another user or machine)
};

struct SecretValue {
    std::wstring value;  // the clear value; empty when Unreadable
    SecretForm form = SecretForm::Clear;
};

// The stored text for clear; the empty text stays empty (nothing to hide).
// std::nullopt when the key cannot be read or made: the caller must then not
// store the value at all.
std::optional<std::wstring> ProtectSecret(std::wstring_view clear);

SecretValue UnprotectSecret(std::wstring_view stored);

// Reads a protected value from a settings file: the clear value, the text
// itself for a legacy clear value, empty when it cannot be opened.
std::wstring ReadProtectedString(const CIniFile& ini, const std::wstring& key, const std::wstring& section);

// Protects value and writes it; false (nothing written) when it cannot be
// protected or the file cannot be written.
bool WriteProtectedString(CIniFile& ini, const std::wstring& value, const std::wstring& key,
                          const std::wstring& section);

// The key file's path, for tests and diagnostics.
std::wstring KeyFilePath();

}  // namespace kvsecret
