/*
 * Produces MD5 digests as lower-case hexadecimal wide strings, from a C string or from a sample of
 * a file.
 */
#include "base/MD5.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>

#include "base/TextConv.h"

namespace {

std::wstring DigestHex(const void* data, std::size_t len)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    if (EVP_Digest(data, len, md, &mdLen, EVP_md5(), nullptr) != 1)
        return {};
    static const wchar_t kHex[] = L"0123456789abcdef";
    std::wstring out;
    out.reserve(mdLen * 2);
    for (unsigned int i = 0; i < mdLen; ++i) {
        out.push_back(kHex[md[i] >> 4]);
        out.push_back(kHex[md[i] & 0x0F]);
    }
    return out;
}

}  // namespace

std::wstring GetMD5(const char* text)
{
    if (!text)
        return DigestHex("", 0);
    return DigestHex(text, std::strlen(text));
}

// Hashes at most 512 bytes starting at the middle of the file, so files that differ only elsewhere
// share a result. A file of 2000 bytes gives bytes 1000 to 1511, one of 300 bytes gives 150 to
// 299. A path that cannot be opened gives an empty string.
std::wstring GetFileMD5(const std::wstring& path)
{
    const int fd = ::open(WCS2FSPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::wstring result;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        unsigned char buf[512];
        const off_t offset = st.st_size / 2;
        std::size_t got = 0;
        while (got < sizeof(buf)) {
            // pread may return less than asked, so each round continues after the bytes already
            // held.
            const ssize_t n = ::pread(fd, buf + got, sizeof(buf) - got, offset + static_cast<off_t>(got));
            if (n > 0)
                got += static_cast<std::size_t>(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        result = DigestHex(buf, got);
    }
    ::close(fd);
    return result;
}
