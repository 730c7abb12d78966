#pragma once
// A push button drawn by the skin library: an optional 16 × 16 icon, a text
// centred (or flush left), a hover look with a raised icon, and an optional
// hand cursor. A click sends wxEVT_BUTTON with the button's id.
//
// Threads: user-interface thread only.
#include <optional>

#include <wx/control.h>
#include <wx/image.h>

#include "skin/KVSkinExport.h"
#include "ui/WinTypes.h"

class KVSKIN_API CIconButton : public wxControl {
public:
    // The look of a button state: background and frame colours and how the
    // icon is drawn.
    enum class IconLook { Normal, Raised, Disabled };
    struct CLook {
        COLORREF back;
        COLORREF frame;
        IconLook icon;
    };
    static CLook LookFor(bool hover, bool pressed, bool focused, bool enabled);

    CIconButton(wxWindow* parent, wxWindowID id, const wxString& text = wxString(), const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    // Sets the text and repaints only when it differs.
    void SetText(const wchar_t* text);
    // A copy of the picture becomes the icon; an empty picture changes nothing.
    void SetIcon(const wxImage& icon);
    // The skin's 16-pixel command image of that id, when there is one;
    // repaints in every case.
    void SetCoolIcon(UINT commandId);
    void SetLeftAlin(bool left);
    void SetHandCursor(bool on);
    bool HasIcon() const { return m_icon.has_value(); }
    bool IsHover() const { return m_hover; }
    // Where the icon goes in a button of that size.
    static CRect IconRect(CSize size, bool hasText);

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& ev);
    void Click();

    std::optional<wxImage> m_icon;
    bool m_left = false;
    bool m_hand = false;
    bool m_hover = false;
    bool m_pressed = false;
};
