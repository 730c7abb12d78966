#pragma once
// The bandwidth-test window "MCU带宽测试" (10000) and its prompt after sign-in
// "自动带宽检测" (10001). The decisions are CBandWidthTest's; the window shows
// its log, values and rating and forwards the button.
//
// Threads: the user-interface thread.
#include <memory>

#include "bandwidth/BandWidthTest.h"
#include "interfaces/IBandWidth.h"
#include "skin/SkinDialog.h"

class CSkinStatic;
class wxTextCtrl;
class wxStaticText;
class wxCheckBox;

class CDlgTip : public CSkinDialog {
public:
    enum : UINT { IDD = 10001, IDC_ICON = 10010, IDC_TEXT = 10011, IDC_NOMORE = 10009 };
    CDlgTip(wxWindow* parent, bool noMore);
    bool NoMore() const { return m_noMore; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, int code) override;

private:
    bool m_noMore;
    wxCheckBox* m_check = nullptr;
};

class CDlgBandWidth : public CSkinDialog, public IBandWidth, public IBandWidthView {
public:
    enum : UINT {
        IDD = 10000,
        IDC_START = 10000,
        IDC_LOG = 10001,
        IDC_UP_AVERAGE = 10002,
        IDC_DOWN_MAXIMUM = 10007,
        IDC_RATING = 10008,
    };
    // The colours of the six values: yellow on black.
    static constexpr COLORREF kValueText = RGB(255, 255, 0);
    static constexpr COLORREF kValueBack = RGB(0, 0, 0);

    // iniPath: VUVIVI.INI, the application folder's unless given.
    explicit CDlgBandWidth(wxWindow* parent, std::wstring iniPath = {}, std::uint32_t testMs = 5000);

    // IBandWidth.
    wxWindow* GetDialog() override { return this; }
    void Release() override;
    void SetServer(const char* ip, int port) override;
    void SetSkin(bool apply) override;
    void ShowTip() override;
    void CloseTip() override;

    // IBandWidthView.
    void SetLog(const std::wstring& text) override;
    void SetField(int id, const std::wstring& text) override;
    void SetRating(const std::wstring& text, bool red) override;

    CBandWidthTest& Test() { return *m_test; }
    CDlgTip* Tip() const { return m_tip; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, int code) override;

private:
    void RunPrompt();

    std::unique_ptr<CBandWidthTest> m_test;
    wxTextCtrl* m_log = nullptr;
    CSkinStatic* m_rating = nullptr;
    CDlgTip* m_tip = nullptr;
    std::unique_ptr<CLoopToken> m_token;
};
