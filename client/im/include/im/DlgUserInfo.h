#pragma once
// CDlgUserInfo: the read-only profile of a user (dialog 275, "查看用户资料")
// on four tabs: basic data, contact data, picture and the own remarks on
// the user. The session manager keeps one, modeless, and fills it for every
// profile asked for; closing it destroys it.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <string>

#include <wx/dialog.h>

#include "im/ContactDialogSupport.h"
#include "im/DlgUserInfoPages.h"
#include "im/UserInfoView.h"
#include "im/UserRemarkEditor.h"

class CDlgUserRemark;
class wxNotebook;

// What the dialog needs of the main program.
struct CUserInfoServices {
    CUserPictureSource pictures;  // appFolder there is the application folder
    std::uint32_t ownUserId = 0;
    InformUser inform;  // none: a message box
};

class CDlgUserInfo : public wxDialog, public IUserInfoView {
public:
    enum : int { IDD = 275, IDC_TAB = 1103, IDC_CLOSE = 1 };

    CDlgUserInfo(wxWindow* parent, IRemarkRequests& requests, CUserInfoServices services, std::function<void()> closed);
    ~CDlgUserInfo() override;

    // --- IUserInfoView ---
    void ShowUser(const tagUserInfo& user) override;
    void OnMemo(std::uint32_t userid, const CCmdPacket& packet) override;
    void CloseView() override;

    // Puts the selected page into the tab's page area and shows it.
    void LayoutPages();
    wxNotebook* Tabs() const { return m_tabs; }
    CDlgUserBaseInfo* BasePage() const { return m_base; }
    CDlgUserContact* ContactPage() const { return m_contact; }
    CDlgUserPicture* PicturePage() const { return m_picture; }
    CDlgUserRemark* RemarkPage() const { return m_remark; }

private:
    void CloseWindow();

    CUserInfoServices m_services;
    std::function<void()> m_closed;
    wxNotebook* m_tabs = nullptr;
    CDlgUserBaseInfo* m_base = nullptr;
    CDlgUserContact* m_contact = nullptr;
    CDlgUserPicture* m_picture = nullptr;
    CDlgUserRemark* m_remark = nullptr;
};

// The factory the main window gives the session manager.
UserInfoViewFactory MakeUserInfoViewFactory(wxWindow* parent, IRemarkRequests& requests,
                                            std::function<CUserInfoServices()> services);
