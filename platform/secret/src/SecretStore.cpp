/*
 * Seals short texts with a key kept in a file, opens them again, and ties both to entries of a
 * settings file. ProtectSecret turns wide text into UTF-8, encrypts it and Base64-encodes marker,
 * nonce, cipher text and tag as one block; UnprotectSecret cuts that block apart at the same
 * offsets, so the two must change together. Both fetch the key through LoadOrCreateKey when they
 * need it and keep no copy between calls, which leaves the key file as the only shared state. A
 * text that does not have the block's shape comes back unchanged before the key is looked for.
 */
#include "secret/SecretStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ini/IniFile.h"
#include "paths/UserFolders.h"

namespace kvsecret {

namespace {

// An array without a terminating zero, so sizeof gives the 4 bytes that are stored and
// authenticated.
constexpr char kMagic[4] = {'K', 'V', 'S', '1'};
// The nonce length OpenSSL's GCM takes by default, which is why no call below sets one; another
// size would need EVP_CTRL_GCM_SET_IVLEN on both sides.
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kKeySize = 32;

using Key = std::array<unsigned char, kKeySize>;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters of 6 bits each: "KVS" is 0x4B5653, which splits into 18, 53,
// 25, 19 and gives "S1ZT". Empty input gives an empty text.
std::string Base64Encode(const std::vector<unsigned char>& data)
{
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for fewer than two bytes.
    for (; i + 2 < data.size(); i += 3) {
        const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes remain. A single '1' (0x31) gives 12 and 16, so "MQ" and two '='; with two
    // bytes the third character carries data and one '=' follows.
    if (i < data.size()) {
        std::uint32_t v = data[i] << 16;
        if (i + 1 < data.size())
            v |= data[i + 1] << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += (i + 1 < data.size()) ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict: only whole groups of the standard alphabet with correct padding, so
// that ordinary passwords are not taken for protected texts.
std::optional<std::vector<unsigned char>> Base64Decode(std::wstring_view text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    auto value = [](wchar_t c) -> int {
        if (c >= L'A' && c <= L'Z')
            return c - L'A';
        if (c >= L'a' && c <= L'z')
            return c - L'a' + 26;
        if (c >= L'0' && c <= L'9')
            return c - L'0' + 52;
        if (c == L'+')
            return 62;
        if (c == L'/')
            return 63;
        return -1;
    };
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const wchar_t c = text[i + static_cast<std::size_t>(k)];
            // Padding counts only in the last two places of the last group; an '=' elsewhere falls
            // through to value() and is refused there.
            if (c == L'=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            // Once an '=' was seen, no data character may follow, so "AB=C" is refused.
            if (pad > 0)
                return std::nullopt;
            v[k] = value(c);
            if (v[k] < 0)
                return std::nullopt;
        }
        const std::uint32_t n = (static_cast<std::uint32_t>(v[0]) << 18) | (static_cast<std::uint32_t>(v[1]) << 12) |
                                (static_cast<std::uint32_t>(v[2]) << 6) | static_cast<std::uint32_t>(v[3]);
        // Each '=' takes one byte off the group: "MQ==" makes n 0x310000 and yields just 0x31.
        out.push_back(static_cast<unsigned char>(n >> 16));
        if (pad < 2)
            out.push_back(static_cast<unsigned char>(n >> 8));
        if (pad < 1)
            out.push_back(static_cast<unsigned char>(n));
    }
    return out;
}

std::string KeyPath()
{
    return kvpath::Utf8FromWide(KeyFilePath());
}

// Fills key and returns true only for a regular file of exactly 32 bytes owned by the effective
// user; on false the contents of key mean nothing.
bool ReadKey(const std::string& path, Key& key)
{
    // O_NOFOLLOW refuses a symbolic link in the key's place. The checks and the mode change then
    // work on the open descriptor, so they concern the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              st.st_size == static_cast<off_t>(kKeySize);
    // A key that others could read is made private again rather than used
    // as it is or thrown away (which would lose every stored password).
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0600) == 0;
    if (ok)
        ok = ::read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    ::close(fd);
    return ok;
}

// Makes the key file once. Two processes may race here: each writes a
// private temporary file and links it into place; the loser reads the
// winner's key.
bool LoadOrCreateKey(Key& key)
{
    const std::string path = KeyPath();
    if (ReadKey(path, key))
        return true;
    // A key file that is there but unusable is left alone: replacing it would
    // lose whatever it protects.
    if (kvpath::PathExists(KeyFilePath()))
        return false;
    if (!kvpath::MakeFolders(kvpath::UserConfigFolder(), 0700))
        return false;
    Key fresh{};
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1)
        return false;
    // The process id keeps the temporary names of racing processes apart. It lies beside the final
    // file because link() works only within one file system.
    const std::string temp = path + ".new-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The bytes are flushed before the file gets its final name, so that name does not appear on a
    // half-written key.
    bool ok = ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // link() fails with EEXIST where rename() would replace the winner's key, and with it the
    // means to open what was already protected. Losing the race is therefore no error.
    if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST)
        ok = false;
    ::unlink(temp.c_str());
    // Read back from the final path and not taken from fresh, which is the wrong key for the
    // process that lost.
    return ok && ReadKey(path, key);
}

// Lets each early return below free the context, which OpenSSL allocates.
struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

}  // namespace

std::wstring KeyFilePath()
{
    // Joined without a separator, so the folder text has to end in one.
    return kvpath::UserConfigFolder() + L"secret.key";
}

std::optional<std::wstring> ProtectSecret(std::wstring_view clear)
{
    if (clear.empty())
        return std::wstring();
    Key key{};
    if (!LoadOrCreateKey(key))
        return std::nullopt;
    const std::string plain = kvpath::Utf8FromWide(clear);
    // GCM cipher text is as long as the plain text, so the size is known beforehand: "pw" needs 4
    // + 12 + 2 + 16 = 34 bytes, 48 characters once encoded.
    std::vector<unsigned char> out(sizeof(kMagic) + kNonceSize + plain.size() + kTagSize);
    std::copy(std::begin(kMagic), std::end(kMagic), out.begin());
    unsigned char* nonce = out.data() + sizeof(kMagic);
    if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1)
        return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    unsigned char* cipher = nonce + kNonceSize;
    // The order is fixed by GCM. The update without an output buffer authenticates the marker
    // without encrypting it, and the tag can be fetched only after the final step. That step adds
    // no bytes, so the tag starts at cipher + plain.size().
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kMagic),
                          sizeof(kMagic)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), cipher + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), cipher + plain.size()) != 1)
        return std::nullopt;
    return kvpath::WideFromUtf8(Base64Encode(out));
}

SecretValue UnprotectSecret(std::wstring_view stored)
{
    SecretValue result;
    const auto data = Base64Decode(stored);
    // At least 32 bytes and the marker are needed before a text counts as protected. This also
    // keeps the subtraction for cipherSize from wrapping.
    if (!data || data->size() < sizeof(kMagic) + kNonceSize + kTagSize ||
        !std::equal(std::begin(kMagic), std::end(kMagic), data->begin())) {
        result.value.assign(stored);
        result.form = SecretForm::Clear;
        return result;
    }
    // Set ahead of the work so that each failure below returns Unreadable with an empty value.
    result.form = SecretForm::Unreadable;
    Key key{};
    // Opening can create the key file too: a user without one gets a fresh key, which then fails
    // the tag check.
    if (!LoadOrCreateKey(key))
        return result;
    const unsigned char* nonce = data->data() + sizeof(kMagic);
    const unsigned char* cipher = nonce + kNonceSize;
    const std::size_t cipherSize = data->size() - sizeof(kMagic) - kNonceSize - kTagSize;
    // A copy, because the control call takes a non-const pointer and data is const.
    std::vector<unsigned char> tag(cipher + cipherSize, cipher + cipherSize + kTagSize);
    std::string plain(cipherSize, '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    // Mirrors the encryption, marker included. The tag must be set before the final step, which
    // compares it; until that succeeds, plain holds unverified bytes and must not reach the
    // result.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kMagic),
                          sizeof(kMagic)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, cipher,
                          static_cast<int>(cipherSize)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &len) != 1)
        return result;
    result.value = kvpath::WideFromUtf8(plain);
    result.form = SecretForm::Protected;
    return result;
}

std::wstring ReadProtectedString(const CIniFile& ini, const std::wstring& key, const std::wstring& section)
{
    // A missing entry reads as the empty text, which comes back empty. The form is dropped, so
    // callers cannot tell that from an unreadable value.
    return UnprotectSecret(ini.ReadString(key, section, L"")).value;
}

bool WriteProtectedString(CIniFile& ini, const std::wstring& value, const std::wstring& key,
                          const std::wstring& section)
{
    const std::optional<std::wstring> stored = ProtectSecret(value);
    // Tests whether there is a stored text, not whether it is empty: an empty value is written as
    // an empty entry.
    return stored && ini.WriteString(*stored, key, section);
}

}  // namespace kvsecret
