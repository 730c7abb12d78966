#pragma once
// CDlgLogin: the panel in which the user signs in (dialog 130), made of the
// skin library's controls, so that a skin change re-colours it. It offers
// the remembered accounts, the password, the save-password and automatic
// login switches, the proxy area and a connection test; it checks what was
// typed, remembers the account and asks the main window to connect. The
// connection itself belongs to the main window, which writes its progress
// into the panel's status line.
//
// Threads: user-interface thread, except the ITcpClientNotify calls of the
// connection test, which run on the test client's thread and only post to
// the user-interface loop.
#include <atomic>
#include <memory>
#include <string>

#include "base/ThreadLoop.h"
#include "kvnet/ITcpClient.h"
#include "skin/SkinDialog.h"

class CIconButton;
class CSkinCheckBox;
class CSkinComboBox;
class CTelvoraDlg;
class wxStaticText;
class wxTextCtrl;

class CDlgLogin : public CSkinDialog, public ITcpClientNotify {
public:
    enum : UINT {
        IDD = 130,
        IDC_ACCOUNT = 131,
        IDC_PASSWORD = 132,
        IDC_SAVE = 133,
        IDC_AUTO_LOGIN = 134,
        IDC_DOMAIN = 135,
        IDC_STATUS = 181,
        IDC_TITLE_PICTURE = 1101,
        IDC_REG_LINK = 1110,
        IDC_SMS_LINK = 11100,
        IDC_PROXY_TYPE = 1017,
        IDC_PROXY_HOST = 1003,
        IDC_PROXY_PORT = 1018,
        IDC_PROXY_ACCOUNT = 1004,
        IDC_PROXY_PASSWORD = 1019,
        IDC_PROXY_GROUP = 1020,
        IDC_LOGIN = 2000,
        IDC_CANCEL = 2001,
        IDC_SETTINGS = 2002,
        IDC_TEST = 2003,
    };
    static constexpr int kClosedHeight = 262;
    static constexpr int kOpenHeight = 410;
    static constexpr int kWidth = 300;

    explicit CDlgLogin(CTelvoraDlg* mainWnd);
    ~CDlgLogin() override;

    // Checks the fields and starts a login; false (and, when showMessages,
    // a message box) when a field is refused.
    bool Login(bool showMessages);
    void SetStatusText(const std::wstring& text);
    std::wstring GetStatusText() const;
    void ResetPanel();
    void ApplySkin();
    bool DestroyWindow();

    // The user's actions, as the buttons run them.
    void OnLoginButton();
    void OnCancelButton();
    void OnSettingsButton();
    void OnTestButton();
    void LoadAccounts();

    // Field access for the main window and tests.
    void SetFields(const std::wstring& account, const std::wstring& password, const std::wstring& domain);
    std::wstring GetAccountText() const;
    std::wstring GetPasswordText() const;
    bool IsProxyAreaOpen() const { return m_proxyAreaOpen; }
    bool IsLoginEnabled() const;
    bool IsTestRunning() const { return m_testClient != nullptr; }
    // The last message box the panel showed (empty when none).
    const std::wstring& GetLastMessage() const { return m_lastMessage; }

    // ITcpClientNotify (test client's thread).
    void OnTcpClientNotifyConnected() override;
    bool OnTcpClientNotifyValidate(std::uint32_t, const void*, int) override { return false; }
    bool OnTcpClientNotifyReceivedFrame(const char*, int) override { return false; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, int code) override;

private:
    void Message(bool show, const std::wstring& text);
    void EnableProxyFields(bool enable);
    void SetPanelHeight(int height);
    void OnTestResult(int failed);
    void OnTestWatchdog();
    void StopTest();
    void OpenWebPage(const std::wstring& path);
    // A web link in the skin's link look: its text in blue, a hand cursor.
    void SkinLink(UINT id);
    int ProxyPortField() const;

    CTelvoraDlg* m_mainWnd;
    CSkinComboBox* m_account = nullptr;
    // The entries inside the skinned edit boxes.
    wxTextCtrl* m_password = nullptr;
    wxTextCtrl* m_domain = nullptr;
    CSkinCheckBox* m_save = nullptr;
    CSkinCheckBox* m_autoLogin = nullptr;
    wxStaticText* m_status = nullptr;
    CSkinComboBox* m_proxyType = nullptr;
    wxTextCtrl* m_proxyHost = nullptr;
    wxTextCtrl* m_proxyPort = nullptr;
    wxTextCtrl* m_proxyAccount = nullptr;
    wxTextCtrl* m_proxyPassword = nullptr;
    CIconButton* m_loginButton = nullptr;
    CIconButton* m_testButton = nullptr;

    bool m_proxyAreaOpen = false;
    bool m_launchHandled = false;
    ITcpClient* m_testClient = nullptr;
    IThreadLoop::TimerId m_testTimer = 0;
    std::wstring m_lastMessage;
    // The connection test's watchdog and the result the test client's
    // thread posts; dropped once the panel goes.
    CLoopToken m_posts;
};
