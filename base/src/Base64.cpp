/*
 * Converts bytes to padded Base64 text on one line, and back. Decoding runs in two stages over one
 * lookup table: a fast loop takes whole groups until it meets a character outside the alphabet,
 * then a slower loop handles whitespace, padding and errors for the rest. Malformed text gives an
 * empty output and 0, the same result as text that holds no data.
 */
#include "base/Base64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Both marks are negative, so OR-ing four table values gives a negative number as soon as one
// character is not in the alphabet.
constexpr signed char kSkip = -2;
constexpr signed char kBad = -1;

constexpr std::array<signed char, 256> MakeValues()
{
    std::array<signed char, 256> v {};
    for (auto& x : v)
        x = kBad;
    for (int i = 0; i < 64; ++i)
        v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    for (char c : {' ', '\t', '\r', '\n', '\v', '\f'})
        v[static_cast<unsigned char>(c)] = kSkip;
    return v;
}
constexpr std::array<signed char, 256> kValues = MakeValues();

}  // namespace

std::string EncodeBase64(const unsigned char* data, std::size_t len)
{
    std::string out;
    if (!data || len == 0)
        return out;
    // Four characters for each started group of three bytes: 4 bytes give 8 characters.
    out.resize((len + 2) / 3 * 4);
    char* o = out.data();
    std::size_t i = 0;
    for (; i + 2 < len; i += 3) {
        const std::uint32_t v = (static_cast<std::uint32_t>(data[i]) << 16) |
                                (static_cast<std::uint32_t>(data[i + 1]) << 8) | data[i + 2];
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    // One or two bytes are left. The single byte 0x4D becomes "TQ==".
    if (i < len) {
        std::uint32_t v = static_cast<std::uint32_t>(data[i]) << 16;
        if (i + 1 < len)
            v |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = i + 1 < len ? kAlphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
    return out;
}

std::uint32_t DecodeBase64(std::string_view text, std::vector<unsigned char>& out)
{
    out.clear();
    out.resize(text.size() / 4 * 3);
    // Whole groups of the alphabet go four characters at a time (a chat
    // picture is a long line of them); anything else takes the careful way.
    std::size_t i = 0;
    std::size_t o = 0;
    while (i + 4 <= text.size()) {
        const int a = kValues[static_cast<unsigned char>(text[i])];
        const int b = kValues[static_cast<unsigned char>(text[i + 1])];
        const int c = kValues[static_cast<unsigned char>(text[i + 2])];
        const int d = kValues[static_cast<unsigned char>(text[i + 3])];
        // The group is left unconsumed, so the loop below starts on a group boundary with nothing
        // carried over.
        if ((a | b | c | d) < 0)
            break;
        const std::uint32_t v = (static_cast<std::uint32_t>(a) << 18) | (static_cast<std::uint32_t>(b) << 12) |
                                (static_cast<std::uint32_t>(c) << 6) | static_cast<std::uint32_t>(d);
        out[o++] = static_cast<unsigned char>(v >> 16);
        out[o++] = static_cast<unsigned char>(v >> 8);
        out[o++] = static_cast<unsigned char>(v);
        i += 4;
    }
    // Drops the unused room, so that push_back below continues right after the bytes already
    // decoded.
    out.resize(o);
    std::uint32_t group = 0;
    int filled = 0;   // characters of the current group
    int padding = 0;  // "=" seen; only more "=" may follow
    for (const char ch : text.substr(i)) {
        const auto c = static_cast<unsigned char>(ch);
        if (kValues[c] == kSkip)
            continue;
        if (c == '=') {
            // Only the last one or two characters of a group may pad it.
            if (filled < 2) {
                out.clear();
                return 0;
            }
            ++padding;
            ++filled;
        } else {
            if (kValues[c] == kBad || padding > 0) {
                out.clear();
                return 0;
            }
            group = (group << 6) | static_cast<std::uint32_t>(kValues[c]);
            ++filled;
        }
        if (filled == 4) {
            // Padding characters added no bits, so the shift moves the real ones into place:
            // "TQ==" has gathered 0x4D0, which shifted by 12 gives 0x4D0000 and the one byte 0x4D.
            group <<= 6 * padding;
            out.push_back(static_cast<unsigned char>(group >> 16));
            if (padding < 2)
                out.push_back(static_cast<unsigned char>(group >> 8));
            if (padding < 1)
                out.push_back(static_cast<unsigned char>(group));
            group = 0;
            filled = 0;
            // Any further alphabet character now fails the padding test, and a further "=" fails
            // because the new group is empty; whitespace still passes.
            if (padding > 0)
                padding = 3;  // the text must end here
        }
    }
    // An unfinished group is an error, so padding is required: "TQ" alone is refused.
    if (filled != 0 || out.size() > 0xFFFFFFFFu) {
        out.clear();
        return 0;
    }
    return static_cast<std::uint32_t>(out.size());
}
