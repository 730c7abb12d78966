/*
 * Hashes byte streams, files and texts through OpenSSL's EVP calls. CContentHasher cuts its input
 * into parts as Update receives it; ClosePart turns each finished part into a 16-byte digest, and
 * Final reduces the collected digests to one. ComputeFileHash feeds such a hasher from disk, while
 * HashText makes a single MD5 pass over a text. Both algorithms come from the one context that
 * Context builds, and a missing algorithm is a null pointer that the callers turn into a failure.
 */
#include "ContentHash.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "base/LockedFile.h"
#include "base/TextConv.h"
#include "trace/TraceStream.h"

namespace {

// The library's own OpenSSL context, made once and kept for the process.
struct CHashContext {
    OSSL_LIB_CTX* lib = nullptr;
    EVP_MD* md4 = nullptr;
    EVP_MD* md5 = nullptr;

    CHashContext()
    {
        lib = OSSL_LIB_CTX_new();
        if (lib == nullptr)
            return;
        // The providers stay loaded as long as the context lives.
        OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(lib, "legacy");
        OSSL_PROVIDER* standard = OSSL_PROVIDER_load(lib, "default");
        if (standard != nullptr)
            md5 = EVP_MD_fetch(lib, "MD5", nullptr);
        if (legacy != nullptr)
            md4 = EVP_MD_fetch(lib, "MD4", nullptr);
        if (md4 == nullptr)
            KV_TRACE(1, "fileshare: OpenSSL's legacy provider gives no MD4: no file is hashed\n");
        if (md5 == nullptr)
            KV_TRACE(1, "fileshare: OpenSSL's default provider gives no MD5: no folder is hashed\n");
    }
};

// The first call builds the context. C++ runs the initialisation of a local static once even when
// several threads arrive together, so no lock is needed and a missing provider is logged once.
CHashContext& Context()
{
    static CHashContext context;
    return context;
}

bool Digest(const EVP_MD* md, const void* data, std::size_t len, std::uint8_t* out)
{
    if (md == nullptr)
        return false;
    unsigned int outLen = 0;
    return EVP_Digest(data, len, out, &outLen, md, nullptr) == 1 && outLen == 16;
}

}  // namespace

bool ContentHashAvailable()
{
    return Context().md4 != nullptr && Context().md5 != nullptr;
}

struct CContentHasher::State {
    EVP_MD_CTX* part = nullptr;
    // Bytes hashed into the open part. It is below kPartSize whenever Update returns true, so the
    // next pass has room for at least one byte.
    std::uint32_t inPart = 0;
    std::vector<std::uint8_t> partDigests;
    bool ok = false;
};

CContentHasher::CContentHasher() : m_state(std::make_unique<State>())
{
    const EVP_MD* md4 = Context().md4;
    m_state->part = EVP_MD_CTX_new();
    m_state->ok = md4 != nullptr && m_state->part != nullptr && EVP_DigestInit_ex(m_state->part, md4, nullptr) == 1;
}

CContentHasher::~CContentHasher()
{
    EVP_MD_CTX_free(m_state->part);
}

// Appends the open part's digest and starts the next part in the same EVP context. Final also
// comes through here, so a part can be closed with no bytes in it.
bool CContentHasher::ClosePart()
{
    std::uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(m_state->part, digest, &len) != 1 || len != 16)
        return m_state->ok = false;
    m_state->partDigests.insert(m_state->partDigests.end(), digest, digest + 16);
    m_state->inPart = 0;
    return m_state->ok = EVP_DigestInit_ex(m_state->part, Context().md4, nullptr) == 1;
}

bool CContentHasher::Update(const void* data, std::size_t len)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (m_state->ok && len > 0) {
        // A call with 1500000 bytes on a fresh hasher takes 1048576, closes that part and leaves
        // 451424 in the open one.
        const std::size_t room = kPartSize - m_state->inPart;
        const std::size_t take = len < room ? len : room;
        if (EVP_DigestUpdate(m_state->part, bytes, take) != 1)
            return m_state->ok = false;
        m_state->inPart += static_cast<std::uint32_t>(take);
        bytes += take;
        len -= take;
        // A full part is closed at once, so that a file of exactly n parts
        // ends with an empty final part, as the hash counts it.
        if (m_state->inPart == kPartSize && !ClosePart())
            return false;
    }
    return m_state->ok;
}

bool CContentHasher::Final(FileDigest& digest)
{
    if (!m_state->ok)
        return false;
    // Has to be read before ClosePart adds the last digest. With less than 1 MiB fed, the single
    // part digest is the result; with exactly 1 MiB there are two, and the MD4 of those 32 bytes
    // is the result.
    const bool onePart = m_state->partDigests.empty();
    if (!ClosePart())
        return false;
    m_state->ok = false;
    if (onePart) {
        std::copy_n(m_state->partDigests.begin(), 16, digest.begin());
        return true;
    }
    return Digest(Context().md4, m_state->partDigests.data(), m_state->partDigests.size(), digest.data());
}

// Hashes exactly the length measured at the start: a file that shrinks meanwhile gives a short
// read and fails, and bytes added later are not read. size is set only on success.
bool ComputeFileHash(const std::wstring& path, FileDigest& digest, std::uint32_t& size)
{
    std::error_code error;
    const auto length = std::filesystem::file_size(WCS2FSPath(path), error);
    if (error || length > 0xFFFFFFFFull)
        return false;
    CLockedFile file;
    if (!file.Open(path, "rb"))
        return false;
    CContentHasher hasher;
    std::uint8_t buffer[8192];
    std::uint64_t left = length;
    while (left > 0) {
        const int want = left < sizeof buffer ? static_cast<int>(left) : static_cast<int>(sizeof buffer);
        const int got = file.Read(buffer, want);
        if (got != want || !hasher.Update(buffer, static_cast<std::size_t>(got)))
            return false;
        left -= static_cast<std::uint64_t>(got);
    }
    if (!hasher.Final(digest))
        return false;
    size = static_cast<std::uint32_t>(length);
    return true;
}

std::string DigestToText(const FileDigest& digest, bool upperCase)
{
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::wstring HashText(const std::wstring& text)
{
    const std::u16string units = WCS2UTF16(text);
    std::string bytes;
    for (char16_t unit : units) {
        // Low byte first whatever the machine's byte order; the letter A becomes 41 00.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    FileDigest digest{};
    if (!Digest(Context().md5, bytes.data(), bytes.size(), digest.data()))
        return std::wstring();
    const std::string hex = DigestToText(digest, false);
    return std::wstring(hex.begin(), hex.end());
}

bool IsContentHashText(const std::string& text)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}
