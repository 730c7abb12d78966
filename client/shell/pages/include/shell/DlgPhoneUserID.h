#pragma once
// CDlgPhoneUserID: the prompt "呼叫的用户ID" of the phone window: the user id
// to call, an unsigned number from 0 to 999999999.
//
// Threads: user-interface thread.
#include <cstdint>
#include <string>

#include "shell/PageOwner.h"
#include "skin/SkinDialog.h"

// The id the edit holds; false (with the range message) for anything but a
// number from 0 to 999999999.
bool ParseCallUserId(const std::wstring& text, std::uint32_t& id, std::wstring& message);

class CDlgPhoneUserID : public CSkinDialog {
public:
    enum : UINT { IDD = 353, IDC_USER_ID = 229 };
    static constexpr std::uint32_t kMaxUserId = 999999999;

    CDlgPhoneUserID(IShellPageOwner& owner, wxWindow* parent);
    std::uint32_t GetUserId() const { return m_userId; }
    // OK: true when the id is in range (the dialog then ends with OK).
    bool OnOK();

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, int code) override;

private:
    IShellPageOwner& m_owner;
    std::uint32_t m_userId = 0;
};
