#pragma once
// One of the two people's panes of the session window's right column, the
// peer's above and the own below: a title strip at the top (the skin's tool
// bar "IMTitleBar2" under the watermark "CChatToolBar", whose item 7017
// names what the pane shows: "对方形象", "其他接收者" or "我的形象") and,
// below it, the area that holds the call pane or the extra receivers. Where
// neither covers the area it shows the person's picture, also while the
// call pane is away in full screen.
//
// User-interface thread.
#include <string>

#include <wx/image.h>
#include <wx/panel.h>

#include "skin/CoolBarCtrl.h"

class CDlgSidePane : public wxPanel {
public:
    enum : UINT { IDC_TITLEBAR = 0xE800, ID_TITLE = 7017 };
    static constexpr int kTitleHeight = 26;

    // picture: the person's picture file; fallback: the picture shown when
    // that one cannot be read.
    CDlgSidePane(wxWindow* parent, wxWindowID id, std::wstring title, const std::wstring& picture,
                 std::wstring fallback);
    ~CDlgSidePane() override;

    // Builds the title strip from the skin (true) or clears it.
    void ApplySkin(bool skinned);
    void SetTitleText(const std::wstring& text);
    const std::wstring& GetTitleText() const { return m_title; }
    void SetPicture(const std::wstring& path);
    const wxImage& GetPicture() const { return m_picture; }

    // The area below the title strip: the parent of the call pane and of
    // the extra receivers, sized to it.
    wxWindow* GetArea() const { return m_area; }
    CCoolBarCtrl& GetTitleBar() { return m_titleBar; }

private:
    void RecalcLayout();

    std::wstring m_title;
    std::wstring m_fallback;
    wxImage m_picture;
    CCoolBarCtrl m_titleBar;
    wxPanel* m_area = nullptr;
};
