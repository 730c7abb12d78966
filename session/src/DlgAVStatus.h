#pragma once
// The 10-pixel status line over a call's picture: a black text on yellow,
// and at its right fifth a level slider.
//
// User-interface thread.
#include <string>

#include <wx/panel.h>

#include "ui/WinTypes.h"

class CLevelSliderCtrl;

class CDlgAVStatus : public wxPanel {
public:
    enum : int { IDD = 1038, kHeight = 10 };
    static constexpr COLORREF kYellow = 0x0000FFFF;

    explicit CDlgAVStatus(wxWindow* parent);

    void SetStatusText(const std::wstring& text);
    const std::wstring& GetStatusText() const { return m_text; }
    void SetVolume(int level);
    void SetPos(int pos);
    // Applied at the next layout.
    void SetShowLevel(bool show) { m_showLevel = show; }
    bool IsShowLevel() const { return m_showLevel; }
    // The part the text is drawn in.
    CRect TextRect() const;
    // The top rows of its pane the line takes (none while hidden): the
    // pane's video window starts below them, as a child window drawn over
    // the line would hide it.
    int BandHeight() const { return IsShown() ? static_cast<int>(kHeight) : 0; }
    CLevelSliderCtrl* GetSlider() const { return m_slider; }

private:
    void LayoutPane();
    void Paint(wxDC& dc);

    std::wstring m_text;
    // Where the text's top goes for the whole of its letters to show.
    int m_textTop = 0;
    CLevelSliderCtrl* m_slider = nullptr;
    bool m_showLevel = true;
};
