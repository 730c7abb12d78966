/*
 * Turns file names into type codes, class texts and labels, and formats sizes, splits paths and
 * parses numbers for the lists and records. The type functions hang together by the code: the
 * extension map gives 0 to 7, and that number indexes both the class array and the label array, so
 * the three must stay in step. The size, path and number functions stand on their own.
 */
#include "FileTypes.h"

#include <cstdio>
#include <cwchar>
#include <map>

namespace {

// Built by the first call and only read afterwards; the language runs the initialisation once even
// when several threads arrive together.
const std::map<std::wstring, int>& ExtensionTable()
{
    static const std::map<std::wstring, int> table = [] {
        std::map<std::wstring, int> t;
        const auto add = [&t](int code, std::initializer_list<const wchar_t*> extensions) {
            // An extension listed under two codes would keep the first, because emplace does not
            // replace an entry.
            for (const wchar_t* e : extensions)
                t.emplace(e, code);
        };
        add(1, {L".669", L".aac",  L".aif", L".aiff", L".amf", L".ams", L".ape", L".au",   L".dbm", L".dmf", L".dsm",
                L".far", L".flac", L".it",  L".m4a",  L".mdl", L".med", L".mid", L".midi", L".mka", L".mod", L".mol",
                L".mp1", L".mp2",  L".mp3", L".mpa",  L".mpc", L".mpp", L".mtm", L".nst",  L".ogg", L".okt", L".psm",
                L".ptm", L".ra",   L".rmi", L".s3m",  L".stm", L".ult", L".umx", L".wav",  L".wma", L".wow", L".xm"});
        add(2, {L".3g2", L".3gp",  L".3gp2", L".3gpp", L".asf", L".avi", L".divx", L".m1v",  L".m2v",
                L".mkv", L".mov",  L".mp1v", L".mp2v", L".mp4", L".mpe", L".mpeg", L".mpg",  L".mps",
                L".mpv", L".mpv1", L".mpv2", L".ogm",  L".qt",  L".ram", L".rm",   L".rmvb", L".rv",
                L".rv9", L".swf",  L".ts",   L".vivo", L".vob", L".wmv", L".xvid"});
        add(3, {L".bmp", L".dcx", L".emf", L".gif", L".ico", L".jpeg", L".jpg", L".pct", L".pcx", L".pic", L".pict",
                L".png", L".psd", L".psp", L".tga", L".tif", L".tiff", L".wmf", L".xif"});
        add(4, {L".bat", L".cmd", L".com", L".exe"});
        add(5, {L".chm", L".css", L".diz", L".doc", L".dot", L".hlp", L".htm", L".html", L".nfo", L".pdf", L".pps",
                L".ppt", L".ps", L".rtf", L".txt", L".wri", L".xls", L".xml"});
        add(6, {L".7z",  L".ace", L".alz", L".arj", L".bz2", L".cab", L".cbr", L".cbz", L".gz", L".hqx", L".lha",
                L".lzh", L".msi", L".rar", L".sea", L".sit", L".tar", L".tgz", L".uc2", L".z",  L".zip"});
        add(7, {L".bin", L".bwa", L".bwi", L".bws", L".bwt", L".ccd", L".cue", L".dmg", L".dmz", L".img", L".iso",
                L".mdf", L".mds", L".nrg", L".sub", L".toast"});
        return t;
    }();
    return table;
}

// Both arrays are indexed by type code and need the same eight entries in the same order; entry 0
// is the empty class of an unknown extension.
const wchar_t* const kClasses[] = {L"", L"Audio", L"Video", L"Image", L"Pro", L"Doc", L"Arc", L"Iso"};
const wchar_t* const kLabels[] = {L"", L"音频", L"视频", L"图像", L"程序", L"文档", L"压缩包", L"CD镜像"};

// The format has to match the precision: a negative one passes only value and unit, any other is
// consumed by the "*" in "%.*f".
std::wstring Printf(const wchar_t* format, int precision, double value, const wchar_t* unit)
{
    wchar_t text[512];
    if (precision < 0)
        std::swprintf(text, 512, format, value, unit);
    else
        std::swprintf(text, 512, format, precision, value, unit);
    return text;
}

}  // namespace

int GetTypeCode(const std::wstring& name)
{
    const std::size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos)
        return 0;
    std::wstring extension = name.substr(dot);
    // Only A to Z are folded, which is enough for the table: "Song.MP3" gives ".mp3" and so 1.
    for (wchar_t& c : extension)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c + 32);
    const auto it = ExtensionTable().find(extension);
    return it == ExtensionTable().end() ? 0 : it->second;
}

std::wstring GetTypeClass(const std::wstring& name)
{
    return kClasses[GetTypeCode(name)];
}

std::wstring GetTypeLabel(const std::wstring& typeClass)
{
    for (int code = 1; code < 8; ++code)
        if (typeClass == kClasses[code])
            return kLabels[code];
    return std::wstring();
}

std::wstring FormatSize(double value, bool kilo, bool perSecond, int precision)
{
    if (value <= 0)
        return perSecond ? L"0 B/s" : L"0 Bytes";
    // Capped before the multiplication, so that a huge count of kilobytes cannot become infinity.
    if (kilo)
        value = value > 1.7e300 / 1024 ? 1.7e300 : value * 1024;
    if (value < 1024)
        return Printf(L"%.0f %ls", -1, value, perSecond ? L"B/s" : L"B");
    // The limits are 1000 units, not 1024: with precision 2, 1023999 bytes still read "1000.00
    // KB", while 1024000 bytes are 0.9766 of the next unit and read "0.98 MB".
    if (value < 1024000.0)
        return Printf(L"%.*f %ls", precision, value / 1024, perSecond ? L"KB/s" : L"KB");
    if (value < 1048576000.0)
        return Printf(L"%.*f %ls", precision, value / 1048576, perSecond ? L"MB/s" : L"MB");
    if (value < 1073741824000.0)
        return Printf(L"%.*f %ls", precision, value / 1073741824, perSecond ? L"GB/s" : L"GB");
    return Printf(L"%.*f %ls", precision, value / 1099511627776.0, perSecond ? L"TB/s" : L"TB");
}

std::wstring ExtensionOfPath(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"/\\");
    const std::size_t dot = path.find_last_of(L'.');
    // A dot before the last separator belongs to a folder: "/a.b/readme" has no extension.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return std::wstring();
    return path.substr(dot);
}

std::wstring PathWithoutExtension(const std::wstring& path)
{
    const std::size_t dot = path.find_last_of(L'.');
    return dot == std::wstring::npos ? path : path.substr(0, dot);
}

std::wstring IntToText(std::int32_t n)
{
    return std::to_wstring(n);
}

std::uint32_t TextToU32(const std::wstring& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    std::uint64_t value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        digits = true;
        value = value * 10 + static_cast<std::uint64_t>(text[i] - L'0');
        // Tested after each digit, so the 64-bit value cannot wrap however long the text is. Too
        // large a number returns here whatever its sign.
        if (value > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    if (!digits)
        return 0;
    const auto v = static_cast<std::uint32_t>(value);
    // "-1" gives 4294967295 and "12ab" gives 12.
    return negative ? static_cast<std::uint32_t>(0u - v) : v;
}
