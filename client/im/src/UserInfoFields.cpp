#include "im/UserInfoFields.h"

#include "base/TextConv.h"
#include "im/ContactTexts.h"

std::map<int, std::wstring> CUserInfoFields::BaseInfo(const tagUserInfo& user)
{
    std::map<int, std::wstring> f;
    f[IDC_USERNAME] = PA2W(user.username);
    f[IDC_NICKNAME] = CContactTexts::DisplayName(user);
    f[IDC_THEME] = PA2W(user.theme);
    f[IDC_GENDER] = PA2W(user.gender);
    f[IDC_PROVINCE] = PA2W(user.province);
    f[IDC_BIRTHDAY] = PA2W(user.birthday);
    f[IDC_JOB] = PA2W(user.job);
    f[IDC_TITLE] = PA2W(user.title);
    f[IDC_EMAIL] = ShowEmail(user) ? PA2W(user.email) : std::wstring();
    f[IDC_DOMAIN] = PA2W(user.domain);
    f[IDC_DEPART] = PA2W(user.depart);
    f[IDC_VERSION] = PA2W(user.version);
    f[IDC_ONLINE_DAYS] = CContactTexts::OnlineDaysText(user.onlinedays);
    f[IDC_ONLINE_TODAY] = CContactTexts::OnlineTodayText(user.onlinetoday);
    return f;
}

std::map<int, std::wstring> CUserInfoFields::Contact(const tagUserInfo& user)
{
    std::map<int, std::wstring> f;
    f[IDC_USERNAME] = PA2W(user.nickname);
    f[IDC_STREETADDR] = PA2W(user.streetaddr);
    f[IDC_POSTALCODE] = PA2W(user.postalcode);
    f[IDC_EMAIL] = PA2W(user.email);
    f[IDC_MOBILE] = PA2W(user.mobile);
    f[IDC_TELEPHONE] = PA2W(user.telephone);
    f[IDC_FAX] = std::wstring();
    f[IDC_LOCATION] = PA2W(user.ipinfo);
    return f;
}
