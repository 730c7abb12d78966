#pragma once
// CDlgUserRemark: the remark page (278, "备注信息") of the user-information
// dialog: the own notes on the contact shown, saved with button 1056.
// CUserRemarkEditor decides; the page moves its texts to and from the edits.
//
// Threads: user-interface thread only.
#include <map>
#include <string>

#include <wx/panel.h>

#include "im/ContactDialogSupport.h"
#include "im/UserRemarkEditor.h"

class wxTextCtrl;

class CDlgUserRemark : public wxPanel {
public:
    enum : int {
        IDD = 278,
        IDC_REMARK_NAME = 1066,
        IDC_BIRTHDAY = 1074,
        IDC_MOBILE = 1152,
        IDC_TEL = 1153,
        IDC_EMAIL = 1044,
        IDC_ADDRESS = 1150,
        IDC_POSTCODE = 1151,
        IDC_REMARK = 279,
        IDC_SAVE = 1056,
    };

    CDlgUserRemark(wxWindow* parent, IRemarkRequests& requests, const std::wstring& appFolder, std::uint32_t ownUserId,
                   InformUser inform);

    void Fill(const tagUserInfo& user);
    void OnMemo(std::uint32_t userid, const CCmdPacket& packet);
    // Button 1056.
    void OnSave();
    wxTextCtrl* Field(int id) const;
    const CUserRemarkEditor& Editor() const { return m_editor; }

private:
    void ShowRemark(const CUserRemark& remark);
    CUserRemark Typed() const;

    CUserRemarkEditor m_editor;
    InformUser m_inform;
    std::map<int, wxTextCtrl*> m_fields;
};
