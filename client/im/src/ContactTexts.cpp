/*
 * Turns the fields of a user record into the Chinese texts that the contact views show.
 */
#include "im/ContactTexts.h"

#include "base/TextConv.h"
#include "im/FriendTree.h"

std::wstring CContactTexts::StatusText(std::uint8_t status)
{
    switch (status) {
    case 0:
    case 4:
        return L"离线↓";
    case 1:
        return L"在线↓";
    case 2:
        return L"忙碌↓";
    case 3:
        return L"离开↓";
    default:
        // A status above 4 also reads as offline, but without the arrow that the known values
        // carry.
        return L"离线";
    }
}

std::wstring CContactTexts::OnlineTodayText(std::uint16_t minutes)
{
    // Whole hours, then the rest: 135 minutes give 2 hours (135 / 60) and 15 minutes (135 % 60).
    return std::to_wstring(minutes / 60) + L"小时" + std::to_wstring(minutes % 60) + L"分钟";
}

std::wstring CContactTexts::OnlineDaysText(std::uint16_t days)
{
    return std::to_wstring(days) + L"天";
}

std::wstring CContactTexts::DisplayName(const tagUserInfo& user)
{
    return PA2W(CFriendTree::DisplayName(user));
}

std::wstring CContactTexts::NameLine(const tagUserInfo& user, const std::wstring& status)
{
    return DisplayName(user) + L"(" + status + L")";
}
