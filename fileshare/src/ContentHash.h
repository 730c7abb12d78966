#pragma once
// The two hashes of the file sharing. A shared file is named by its content
// hash: MD4 over the file in parts of 1 MiB and, for files of one part or
// more, MD4 of the part digests, as 32 upper-case hexadecimal digits; every
// peer and the server key files by that text, so it must come out the same
// bit for bit. A shared folder is named by the MD5 of its path text's UTF-16LE
// code units, as 32 lower-case digits.
//
// OpenSSL 3 keeps MD4 only in its legacy provider: the hashes run in a library
// context of our own with the legacy and default providers loaded, so that
// neither the process's configuration nor another library's context changes
// them. Without the legacy provider nothing is hashed.
//
// No state beyond that context; any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using FileDigest = std::array<std::uint8_t, 16>;

inline constexpr std::uint32_t kPartSize = 1048576;

// Whether MD4 and MD5 can be computed here (the first failure is logged).
bool ContentHashAvailable();

// The content hash of bytes fed in order, in pieces of any size.
class CContentHasher {
public:
    CContentHasher();
    ~CContentHasher();
    CContentHasher(const CContentHasher&) = delete;
    CContentHasher& operator=(const CContentHasher&) = delete;

    // False once hashing is not possible (no legacy provider).
    bool Update(const void* data, std::size_t len);
    // The hash of everything fed; the hasher is spent afterwards.
    bool Final(FileDigest& digest);

private:
    bool ClosePart();

    struct State;
    std::unique_ptr<State> m_state;
};

// Reads the file at path (which must be a regular file below 4 GiB) and
// computes its size and content hash. False when it cannot be opened or read.
bool ComputeFileHash(const std::wstring& path, FileDigest& digest, std::uint32_t& size);

// The 16 bytes as 32 hexadecimal digits.
std::string DigestToText(const FileDigest& digest, bool upperCase);

// MD5 of the text's UTF-16LE code units (no terminator; NULs included), as
// 32 lower-case digits; empty when MD5 is not available.
std::wstring HashText(const std::wstring& text);

// A content hash text as peers and the server send it: exactly 32
// hexadecimal digits (either case).
bool IsContentHashText(const std::string& text);
