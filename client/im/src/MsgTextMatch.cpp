#include "MsgTextMatch.h"

#include <cstddef>

namespace {

inline unsigned char Fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline bool IsLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

// The keyword against the text from a character start. The keyword's own
// characters decide the widths: where both hold the same lead byte, both
// hold a double-byte character there.
bool MatchesAt(const unsigned char* text, const unsigned char* key, std::size_t length)
{
    std::size_t j = 0;
    while (j < length) {
        const unsigned char k = key[j];
        if (IsLeadByte(k) && j + 1 < length) {
            if (text[j] != k || text[j + 1] != key[j + 1])
                return false;
            j += 2;
        } else {
            if (Fold(text[j]) != Fold(k))
                return false;
            ++j;
        }
    }
    return true;
}

}  // namespace

bool MsgTextContains(std::string_view textView, std::string_view keywordView)
{
    const std::size_t m = keywordView.size();
    if (m == 0)
        return true;
    const std::size_t n = textView.size();
    if (m > n)
        return false;
    const auto* text = reinterpret_cast<const unsigned char*>(textView.data());
    const auto* key = reinterpret_cast<const unsigned char*>(keywordView.data());
    const unsigned char first = Fold(key[0]);
    std::size_t i = 0;
    while (i + m <= n) {
        const unsigned char c = text[i];
        if (Fold(c) == first && MatchesAt(text + i, key, m))
            return true;
        i += IsLeadByte(c) ? 2 : 1;
    }
    return false;
}
