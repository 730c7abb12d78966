/*
 * Builds the chat list's header lines by joining a name or caption, a fixed phrase and the shared
 * local-time stamp.
 */
#include "chat/ChatHeader.h"

#include <cwchar>

std::wstring ChatTimeStamp(std::time_t when)
{
    std::tm local{};
    // When the conversion fails the stamp is empty, so a header then ends right after its lead-in.
    if (!localtime_r(&when, &local))
        return {};
    wchar_t text[32];
    const std::size_t n = std::wcsftime(text, sizeof text / sizeof text[0], L" (%H:%M:%S) :", &local);
    return std::wstring(text, n);
}

std::wstring NoticeHeader(const std::wstring& caption, std::time_t now)
{
    return caption + ChatTimeStamp(now);
}

std::wstring ReceivedHeader(const std::wstring& name, std::uint32_t time)
{
    return name + L"对您说" + ChatTimeStamp(static_cast<std::time_t>(time));
}

std::wstring SentHeader(const std::wstring& name, std::time_t now)
{
    return L"您对" + name + L"说" + ChatTimeStamp(now);
}
