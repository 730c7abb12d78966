#pragma once
// Salted slow hashes of account passwords: PBKDF2-HMAC-SHA256 with a random
// 16-byte salt and a 32-byte result. The server keeps only these; a login's
// password is hashed with the account's own salt and cost and compared in
// constant time.
#include <cstdint>
#include <string>

struct CPasswordHash {
    std::string salt;  // raw bytes
    std::string hash;  // raw bytes
    std::uint32_t iterations = 0;
};

class CPasswordHasher {
public:
    // False only when the system cannot give random bytes or OpenSSL fails.
    static bool Make(const std::string& password, std::uint32_t iterations, CPasswordHash& out);
    static bool Verify(const std::string& password, const CPasswordHash& stored);
};
