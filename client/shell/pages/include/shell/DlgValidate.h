#pragma once
// CDlgValidate: "会议室密码", the prompt for a vodozad room's entry password.
// The server is the judge of the password: a room's password is listed only
// to those who may change it, so the prompt checks only that something was
// typed and hands the text over; the server refuses a wrong one.
//
// Threads: user-interface thread.
#include <string>

#include "shell/PageOwner.h"
#include "skin/SkinDialog.h"

// The password to send for what was typed (blanks at both ends dropped);
// false with the prompt's message when nothing is left.
bool TakeRoomPassword(const std::wstring& typed, std::wstring& password, std::wstring& message);

class CDlgValidate : public CSkinDialog {
public:
    enum : UINT { IDD = 1110, IDC_ICON = 1101, IDC_PASSWORD = 1000 };

    CDlgValidate(IShellPageOwner& owner, wxWindow* parent);
    // The password typed, once the dialog ended with OK.
    const std::wstring& GetPassword() const { return m_password; }
    // OK: true when a password was typed (the dialog then ends with OK).
    bool OnOK();

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, int code) override;

private:
    IShellPageOwner& m_owner;
    std::wstring m_password;
};
