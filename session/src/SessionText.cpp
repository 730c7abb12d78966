/*
 * Small formatting helpers that build their texts from the arguments or the clock alone.
 */
#include "SessionText.h"

#include <cwchar>

std::wstring SizeToText(double bytes)
{
    double v = bytes / 1024.0;
    const wchar_t* unit = L"KB";
    // The unit is chosen before rounding, so 1048575 bytes still gives "1024.00KB".
    if (v >= 1024.0) {
        v /= 1024.0;
        unit = L"MB";
    }
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%0.2f%ls", v, unit);
    return buf;
}

std::wstring FormatDateTimeText(const std::tm& t)
{
    wchar_t buf[64];
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 print as 2024 and 1.
    std::swprintf(buf, 64, L"%d年%d月%d日%d时%d分%d秒", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                  t.tm_sec);
    return buf;
}

std::wstring GetDateTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm t {};
    ::localtime_r(&now, &t);
    return FormatDateTimeText(t);
}

std::string UIntToText(std::uint32_t value) { return std::to_string(value); }

std::wstring GetFileExtension(const std::wstring& path)
{
    const std::size_t dot = path.rfind(L'.');
    return dot == std::wstring::npos ? path : path.substr(dot);
}
