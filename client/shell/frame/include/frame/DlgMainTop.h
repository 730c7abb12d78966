#pragma once
// CDlgMainTop: the title panel at the top of the main window (dialog 251):
// the own user's picture, the title bar with the user button (name and
// presence, opens the presence menu) and the wide-window button, and the
// tool bar of the plug-in buttons with their counters.
//
// The user button shows what the main window reports; choosing a presence
// only asks the session manager to send it, and the button changes when the
// server's status notification for the own user arrives.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "skin/CoolBarCtrl.h"
#include "skin/SkinDialog.h"

class CUserPictureWnd;

// What the title panel asks of the main window and its session manager.
class IMainTopHost {
public:
    virtual ~IMainTopHost() = default;
    // Nickname, or the account when the nickname is empty.
    virtual std::wstring GetLocalDisplayName() const = 0;
    virtual std::wstring GetLocalStatusText() const = 0;
    virtual std::uint32_t GetLocalUserID() = 0;
    virtual bool IsWideLayout() const = 0;
    virtual void ToggleWideLayout() = 0;
    virtual void ShowReminderPanel() = 0;
    virtual void ShowWorkLogPanel() = 0;
    virtual void ShowSysMsgPanel() = 0;
    // The settings sheet on a page (5: the picture page).
    virtual void ShowSettingsSheet(int page) = 0;
    virtual int GetAutoReplyIndex() const = 0;
    virtual void SetAutoReplyIndex(int index) = 0;
    // Path of "tqa_auto_reply.xml" in the application folder.
    virtual std::wstring GetAutoReplyFile() const = 0;
    // The picture shown when the own one cannot be loaded.
    virtual std::wstring GetDefaultPictureFile() const = 0;
    // Session manager: sends the status to the server.
    virtual void UpdateUserStatus(std::uint8_t status) = 0;
    virtual std::wstring GetUserImage(std::uint32_t userId) const = 0;
    virtual void ShowUserCard(const CRect& pictureOnScreen) = 0;
    // The settings sheet on its automatic-reply page.
    virtual void ShowReplySettings() = 0;
    // The own-profile dialog, modal.
    virtual void ShowLocalUserDialog() = 0;
};

class CDlgMainTop : public CSkinChildDialog {
public:
    enum : UINT {
        IDD = 251,
        IDC_USER_PICTURE = 1109,
        IDC_SEPARATOR = 1102,
        // The bars' window id; the window layer takes ids below 32767, so
        // the classic tool-bar id 0xE800 cannot be used as it stands.
        ID_TOOLBAR_WND = 0x6800,
        ID_USER_BUTTON = 2021,
        ID_WIDE_BUTTON = 2074,
        ID_REMINDER = 2077,
        ID_WORKLOG = 2078,
        ID_SYSMSG = 2079,
        ID_PAIR_NICELY = 33006,
        ID_PAIR_BADLY = 33007,
    };
    // Blue, as a COLORREF (0x00BBGGRR).
    static constexpr COLORREF kCounterColour = 0xFF0000;

    CDlgMainTop(IMainTopHost& host, wxWindow* parent, CSize size = CSize(240, 57));
    ~CDlgMainTop() override;

    // Creates the bars, the picture and the separator and anchors them;
    // false when a bar cannot be made.
    bool OnInitDialog();

    void ApplySkin();
    void UpdateUserTitle();
    void RefreshUserTitle();
    void SetUserPicture(const std::wstring& path);
    void SetUserButtonText(const std::wstring& text);
    void SetReminderCount(std::uint32_t n) { SetCounter(&m_toolBar, ID_REMINDER, n); }
    void SetWorkLogCount(std::uint32_t n) { SetCounter(&m_toolBar, ID_WORKLOG, n); }
    void SetSysMsgCount(std::uint32_t n) { SetCounter(&m_toolBar, ID_SYSMSG, n); }
    void SetPairCounts(std::uint32_t nicely, std::uint32_t badly);
    // Replaces the tiled background; the old one is forgotten when keepOld,
    // else deleted unless the skin store owns it.
    void SetBackground(HBITMAP bitmap, bool keepOld);
    HBITMAP GetBackground() const { return m_background; }

    // The user button's text as last given, also when the skin has no
    // user button.
    const std::wstring& GetUserLine() const { return m_userText; }

    // Marks the wide button as the main window's mode is.
    void SetWidePressed(bool pressed);

    // The command handlers, also what the bars' commands reach.
    void OnUserButton();
    void OnPresenceChosen(UINT id);
    void OnUserPicture();
    void OnWideButton();
    void OnReminderButton() { ShowPluginPanel(ID_REMINDER); }
    void OnWorkLogButton() { ShowPluginPanel(ID_WORKLOG); }
    void OnSysMsgButton() { ShowPluginPanel(ID_SYSMSG); }

    CCoolBarCtrl& TitleBar() { return m_titleBar; }
    CCoolBarCtrl& ToolBar() { return m_toolBar; }
    bool HasUserPicture() const;

protected:
    // Shows the presence menu under the user button and returns the chosen
    // id (0: nothing); a test stands in for the user here.
    virtual UINT TrackPresenceMenu(CMenu* menu);

private:
    void SetCounter(CCoolBarCtrl* bar, UINT id, std::uint32_t n);
    void ShowPluginPanel(UINT id);
    void DeleteBackground();
    void OnEraseBackground(wxEraseEvent& ev);
    void OnBarCommand(wxCommandEvent& ev);
    // The store frees its watermarks before it tells the windows of the new
    // skin, and a repaint may come in between: a borrowed background is
    // dropped first.
    void OnSkinUnloading() override;
    void OnSkinReloaded() override;

    IMainTopHost& m_host;
    CCoolBarCtrl m_titleBar;
    CCoolBarCtrl m_toolBar;
    CUserPictureWnd* m_picture = nullptr;
    wxWindow* m_separator = nullptr;
    HBITMAP m_background = nullptr;
    std::wstring m_userText;
    // Replies in the menu last shown: the ids a choice may name.
    int m_lastReplyCount = 0;
    bool m_created = false;
};
