#include "codepage/CodePage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <map>

namespace kvcp {
namespace {

// wchar_t is UTF-32 in the host's byte order here.
const char* WideCharset()
{
    static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on this platform");
    return std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
}

// iconv's name for a code page number.
std::string CharsetName(unsigned codePage)
{
    switch (codePage) {
    case kUtf8: return "UTF-8";
    case 20127: return "ASCII";
    case 54936: return "GB18030";
    case 20932: return "EUC-JP";
    case 51949: return "EUC-KR";
    default: break;
    }
    if (codePage >= 28591 && codePage <= 28606)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

// Opening a descriptor loads the code page's conversion module and closing
// the last one unloads it again, which costs far more than converting a chat
// line. Each thread keeps the descriptors it opened (iconv_t is not to be
// shared between threads) until it ends.
class DescriptorCache {
public:
    DescriptorCache() = default;
    DescriptorCache(const DescriptorCache&) = delete;
    DescriptorCache& operator=(const DescriptorCache&) = delete;
    ~DescriptorCache() { CloseAll(); }

    iconv_t Get(const std::string& to, const std::string& from)
    {
        const std::string key = to + '\n' + from;
        auto it = m_open.find(key);
        if (it != m_open.end())
            return it->second;
        const iconv_t cd = iconv_open(to.c_str(), from.c_str());
        // Names iconv refuses are not kept, and a thread that walks through
        // many code pages starts afresh now and then.
        if (cd == kBad)
            return kBad;
        if (m_open.size() >= kMaxOpen)
            CloseAll();
        m_open.emplace(key, cd);
        return cd;
    }

    static inline const iconv_t kBad = reinterpret_cast<iconv_t>(-1);

private:
    static constexpr std::size_t kMaxOpen = 32;

    void CloseAll()
    {
        for (auto& entry : m_open)
            iconv_close(entry.second);
        m_open.clear();
    }

    std::map<std::string, iconv_t> m_open;
};

DescriptorCache& Cache()
{
    static thread_local DescriptorCache cache;
    return cache;
}

class Converter {
public:
    Converter(const std::string& to, const std::string& from) : m_cd(Cache().Get(to, from))
    {
        if (Ok())
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    }

    bool Ok() const { return m_cd != DescriptorCache::kBad; }

    // Converts the whole input. On a sequence iconv refuses, 'onBad' is
    // appended and 'skip' input bytes are dropped, so that one bad character
    // never costs the rest of the text.
    template <typename Out>
    void Run(const char* in, std::size_t inLen, std::size_t skip, const Out& onBad, std::string& out)
    {
        char buf[1024];
        while (inLen > 0) {
            char* inPtr = const_cast<char*>(in);
            char* outPtr = buf;
            std::size_t outLeft = sizeof(buf);
            std::size_t r = iconv(m_cd, &inPtr, &inLen, &outPtr, &outLeft);
            int err = errno;
            out.append(buf, sizeof(buf) - outLeft);
            in = inPtr;
            if (r != static_cast<std::size_t>(-1))
                break;
            if (err == E2BIG)
                continue;
            // EILSEQ: a character or sequence the other side lacks.
            // EINVAL: the input ends inside a multi-byte sequence.
            onBad(out);
            if (err == EINVAL || inLen <= skip)
                break;
            in += skip;
            inLen -= skip;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        // Flush any shift state (stateful encodings only).
        char* outPtr = buf;
        std::size_t outLeft = sizeof(buf);
        iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buf, sizeof(buf) - outLeft);
    }

private:
    iconv_t m_cd;
};

}  // namespace

bool IsSupported(unsigned codePage)
{
    const std::string name = CharsetName(codePage);
    Converter in(WideCharset(), name);
    Converter out(name, WideCharset());
    return in.Ok() && out.Ok();
}

std::wstring Decode(unsigned codePage, std::string_view bytes)
{
    const std::string name = CharsetName(codePage);
    Converter conv(WideCharset(), name);
    if (!conv.Ok() || bytes.empty())
        return {};
    std::string raw;
    raw.reserve(bytes.size() * sizeof(wchar_t));
    const wchar_t bad = static_cast<wchar_t>(kDefaultChar);
    conv.Run(bytes.data(), bytes.size(), 1,
             [bad](std::string& out) { out.append(reinterpret_cast<const char*>(&bad), sizeof(bad)); }, raw);
    std::wstring text(raw.size() / sizeof(wchar_t), L'\0');
    raw.copy(reinterpret_cast<char*>(text.data()), text.size() * sizeof(wchar_t));
    return text;
}

std::string Encode(unsigned codePage, std::wstring_view text)
{
    const std::string name = CharsetName(codePage);
    Converter conv(name, WideCharset());
    if (!conv.Ok() || text.empty())
        return {};
    std::string out;
    out.reserve(text.size() * 2);
    conv.Run(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t), sizeof(wchar_t),
             [](std::string& o) { o.push_back(kDefaultChar); }, out);
    return out;
}

}  // namespace kvcp
