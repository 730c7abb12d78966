/*
 * Turns hexadecimal text into bytes and bytes into lower-case hexadecimal text, so that binary
 * messages can be written and compared as strings.
 */
#pragma once
// Bytes written as hexadecimal text in the tests' tables (spaces ignored),
// and back.
#include <cctype>
#include <cstddef>
#include <string>

inline std::string FromHex(const char* text)
{
    std::string bytes;
    // The first digit of a pair waits here, -1 meaning none: "1f" gives 1 * 16 + 15 = 31, also
    // with spaces between.
    int high = -1;
    for (const char* p = text; *p; ++p) {
        if (std::isspace(static_cast<unsigned char>(*p)))
            continue;
        const int v = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : std::tolower(*p) - 'a' + 10;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

template <class Bytes>
std::string Hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        text.push_back(digits[u >> 4]);
        text.push_back(digits[u & 15]);
    }
    return text;
}
