#pragma once
// The about box: the program's title picture, the product texts of the
// language file, the version and the web-site link. Shown modally by the
// main window's about command.
//
// User-interface thread.
#include <string>

#include "skin/SkinDialog.h"

class CAboutDlg : public CSkinDialog {
public:
    enum : UINT {
        IDD = 100,
        IDC_PICTURE = 1101,
        IDC_TEXT1 = 2060,
        IDC_TEXT2 = 2061,
        IDC_LINK = 2062,
        IDC_VERSION = 1065,
    };

    CAboutDlg(const std::wstring& version, wxWindow* parent = nullptr);

    // What a click on the link opens: web addresses only, so that a language
    // file cannot make the about box start a program.
    static bool IsOpenableLink(const std::wstring& text);
    std::wstring GetLinkText() const;

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, int code) override;

private:
    std::wstring m_version;
};
