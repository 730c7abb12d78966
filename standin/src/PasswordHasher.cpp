/*
 * Derives a 32-byte key from a password, a salt and an iteration count, for storing and for
 * checking. Make and Verify both go through Derive, so a stored hash can be matched only with the
 * salt and count kept beside it.
 */
#include "PasswordHasher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

bool Derive(const std::string& password, const std::string& salt, std::uint32_t iterations, std::string& out)
{
    // OpenSSL takes the count as an int, so a larger value would turn negative in the cast.
    if (iterations == 0 || iterations > 0x7FFFFFFFu)
        return false;
    out.assign(kHashBytes, '\0');
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                             reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                             static_cast<int>(iterations), EVP_sha256(), kHashBytes,
                             reinterpret_cast<unsigned char*>(out.data())) == 1;
}

}  // namespace

bool CPasswordHasher::Make(const std::string& password, std::uint32_t iterations, CPasswordHash& out)
{
    out.salt.assign(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.salt.data()), kSaltBytes) != 1)
        return false;
    out.iterations = iterations;
    return Derive(password, out.salt, iterations, out.hash);
}

bool CPasswordHasher::Verify(const std::string& password, const CPasswordHash& stored)
{
    std::string computed;
    // The size test comes first because the comparison reads 32 bytes from both buffers.
    if (stored.hash.size() != kHashBytes || !Derive(password, stored.salt, stored.iterations, computed))
        return false;
    return CRYPTO_memcmp(computed.data(), stored.hash.data(), kHashBytes) == 0;
}
