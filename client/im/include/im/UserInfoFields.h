#pragma once
// What the read-only pages of the user-information dialog show of a user
// record: the texts of page 274 ("基本信息") and page 276 ("联系方式") by
// control id, and whether the e-mail of page 274 shows.
//
// Threads: any; no state.
#include <map>
#include <string>

#include "interfaces/UserInfo.h"

struct CUserInfoFields {
    // Control ids of the two pages.
    enum : int {
        IDC_USERNAME = 1066,
        IDC_NICKNAME = 1067,
        IDC_THEME = 1054,
        IDC_GENDER = 1073,
        IDC_PROVINCE = 1070,
        IDC_BIRTHDAY = 1074,
        IDC_JOB = 1071,
        IDC_TITLE = 1075,
        IDC_EMAIL = 1044,
        IDC_EMAIL_LABEL = 1088,
        IDC_DOMAIN = 135,
        IDC_DEPART = 136,
        IDC_VERSION = 137,
        IDC_ONLINE_DAYS = 1076,
        IDC_ONLINE_TODAY = 1077,
        // Page 276.
        IDC_STREETADDR = 1150,
        IDC_POSTALCODE = 1151,
        IDC_MOBILE = 1152,
        IDC_TELEPHONE = 1153,
        IDC_FAX = 1154,
        IDC_LOCATION = 1073,
    };

    // Page 274: 1066 the account, 1067 the display name, the profile texts,
    // the online times; 1044 only while showEmail.
    static std::map<int, std::wstring> BaseInfo(const tagUserInfo& user);
    static bool ShowEmail(const tagUserInfo& user) { return user.showemail == 1; }
    // Page 276: 1066 the nickname alone, the e-mail whatever showemail
    // says, the fax empty, 1073 the location.
    static std::map<int, std::wstring> Contact(const tagUserInfo& user);
};
