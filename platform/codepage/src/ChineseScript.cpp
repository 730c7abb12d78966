#include "codepage/ChineseScript.h"

#include <opencc/MarisaDict.hpp>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "codepage/CodePage.h"

#ifndef KV_OPENCC_DATA_DIR
#define KV_OPENCC_DATA_DIR "/usr/share/opencc"
#endif

namespace kvcp {
namespace {

// Loaded once, on first use; read-only afterwards, so any thread may match.
const opencc::Dict* CharacterTable()
{
    static const std::shared_ptr<opencc::MarisaDict> table = []() -> std::shared_ptr<opencc::MarisaDict> {
        FILE* fp = std::fopen(KV_OPENCC_DATA_DIR "/STCharacters.ocd2", "rbe");
        if (!fp)
            return nullptr;
        std::shared_ptr<opencc::MarisaDict> dict;
        try {
            dict = opencc::MarisaDict::NewFromFile(fp);
        } catch (...) {
            dict = nullptr;
        }
        std::fclose(fp);
        return dict;
    }();
    return table.get();
}

// One code point as UTF-8, the table's key form.
std::string Utf8Of(char32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return s;
}

// Appends the code points of the table's UTF-8 value; false when it is not
// well-formed (the table is outside data, however trusted).
bool AppendUtf8(const std::string& s, std::wstring& out)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra;
        char32_t cp;
        if (b < 0x80) {
            cp = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(extra) >= s.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            return false;
        out.push_back(static_cast<wchar_t>(cp));
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

}  // namespace

bool ChineseScriptTableLoaded()
{
    return CharacterTable() != nullptr;
}

std::wstring SimplifiedToTraditional(std::wstring_view text)
{
    const opencc::Dict* table = CharacterTable();
    if (!table)
        return std::wstring(text);
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t ch : text) {
        const auto cp = static_cast<char32_t>(ch);
        // Plain ASCII has no other form, and surrogates or values beyond
        // Unicode are no characters at all.
        if (cp < 0x80 || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) {
            out.push_back(ch);
            continue;
        }
        const std::string key = Utf8Of(cp);
        const opencc::Optional<const opencc::DictEntry*> hit = table->Match(key.data(), key.size());
        if (hit.IsNull()) {
            out.push_back(ch);
            continue;
        }
        // Where the table offers several forms the first is the usual one.
        std::wstring mapped;
        if (AppendUtf8(hit.Get()->GetDefault(), mapped) && !mapped.empty())
            out += mapped;
        else
            out.push_back(ch);
    }
    return out;
}

}  // namespace kvcp
