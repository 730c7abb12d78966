#pragma once
// The texts the contact dialogs make of a user record: presence with the
// down arrow of the card and the search results, online times, display name.
//
// Threads: any; no state.
#include <cstdint>
#include <string>

#include "interfaces/UserInfo.h"

class CContactTexts {
public:
    // A contact's presence: 1 "在线↓", 2 "忙碌↓", 3 "离开↓", 0 and 4
    // "离线↓" (an invisible contact looks offline), anything else "离线".
    static std::wstring StatusText(std::uint8_t status);
    // The field counts minutes: "%d小时%d分钟".
    static std::wstring OnlineTodayText(std::uint16_t minutes);
    static std::wstring OnlineDaysText(std::uint16_t days);
    // The nickname when not empty, else the account name, widened.
    static std::wstring DisplayName(const tagUserInfo& user);
    // The display name and the card's status text: "%s(%s)".
    static std::wstring NameLine(const tagUserInfo& user, const std::wstring& status);
};
