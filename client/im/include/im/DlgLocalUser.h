#pragma once
// CDlgLocalUser: the own profile (dialog 338, "个人资料设置"), opened by
// the title panel's "编辑个人资料(&M)..." with a copy of the own record. OK
// sends the fields as "SET_INFO" and a changed personal note as
// "SET_THEME"; the own record changes only when the server answers.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <string>

#include <wx/dialog.h>

#include "im/LocalUserProfile.h"
#include "interfaces/UserInfo.h"

class CIMCImpl;
class IKVMTC2S;

// What the dialog needs of the main window.
struct CLocalUserServices {
    // Null while no session exists: nothing is sent then.
    std::function<IKVMTC2S*()> serverClient;
    // The own theme the main window holds.
    std::function<std::wstring()> localTheme;
    // Sends a changed note (CIMCImpl::SetTheme).
    std::function<void(const std::wstring&)> setTheme;
};

class CDlgLocalUser : public wxDialog {
public:
    enum : int {
        IDD = 338,
        IDC_PASSWORD = 1109,
        IDC_NICKNAME = 1067,
        IDC_THEME = 1054,
        IDC_GENDER = 1073,
        IDC_BIRTHDAY = 1074,
        IDC_PROVINCE = 1070,
        IDC_JOB = 1071,
        IDC_TITLE = 1075,
        IDC_EMAIL = 1044,
        IDC_STREETADDR = 1150,
        IDC_POSTALCODE = 1151,
        IDC_MOBILE = 1152,
        IDC_TELEPHONE = 1153,
    };

    CDlgLocalUser(wxWindow* parent, CLocalUserServices services, const tagUserInfo& own);

    // What OK does: the controls' texts to the fields, the commands sent.
    void OnOK();
    // The fields as the controls last gave them.
    const CLocalUserProfile& Profile() const { return m_profile; }

private:
    CLocalUserServices m_services;
    tagUserInfo m_own;
    CLocalUserProfile m_profile;
    // The validators exchange these with the edits.
    wxString m_texts[13];
};
