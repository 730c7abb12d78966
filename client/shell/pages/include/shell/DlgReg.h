#pragma once
// CDlgReg: the modal dialog "注册账号" in which a user creates an account
// from inside the client. The checks and the record are CRegistrationForm's;
// the main window then connects in registration mode and reports the
// server's answer.
//
// Threads: user-interface thread.
#include "shell/PageOwner.h"
#include "shell/RegistrationForm.h"
#include "skin/SkinDialog.h"

class CDlgReg : public CSkinDialog {
public:
    enum : UINT {
        IDD = 339,
        IDC_PASSWORD = 132,
        IDC_EMAIL = 1044,
        IDC_ACCOUNT = 1066,
        IDC_NICKNAME = 1067,
        IDC_CONFIRM = 1069,
        IDC_PROVINCE = 1070,
        IDC_JOB = 1071,
        IDC_GENDER = 1073,
        IDC_BIRTHDAY = 1074,
        IDC_TITLE = 1075,
        IDC_STREETADDR = 1150,
        IDC_POSTALCODE = 1151,
        IDC_MOBILE = 1152,
        IDC_TELEPHONE = 1153,
    };

    CDlgReg(IShellPageOwner& owner, wxWindow* parent);

    tagRegFields ReadFields() const;
    // OK: true when the fields passed and the registration started.
    bool OnOK();

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, int code) override;

private:
    CRegistrationForm m_form;
};
