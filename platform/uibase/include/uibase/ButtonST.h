#pragma once
// The flat picture button of the panes and tool bars: an icon (one for the
// hovered state, another for the rest) beside or without its text, a frame
// only while hovered, and a checked state that looks pressed. Its colours
// are six slots (background and text, for hovered, normal and focused);
// OffsetColor brightens one slot, which the callers use to light the hovered
// background by 30.
//
// A click sends wxEVT_BUTTON with the button's id (CToolTipButton); the
// checked state changes only through SetCheck.
//
// User-interface thread.
#include <wx/image.h>

#include "uibase/KVUIBaseExport.h"
#include "uibase/ToolTipButton.h"

class KVUIBASE_API CButtonST : public CToolTipButton {
public:
    enum ColourSlot {
        BTNST_COLOR_BK_IN = 0,  // background while hovered
        BTNST_COLOR_FG_IN = 1,
        BTNST_COLOR_BK_OUT = 2,
        BTNST_COLOR_FG_OUT = 3,
        BTNST_COLOR_BK_FOCUS = 4,
        BTNST_COLOR_FG_FOCUS = 5,
        BTNST_MAX_COLORS = 6,
    };

    CButtonST();
    CButtonST(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect);
    ~CButtonST() override;

    // in: shown while hovered (and when out is empty); out: otherwise.
    void SetIcon(const wxImage& in, const wxImage& out = wxImage());
    // The same from pictures with a transparent colour (CLR_NONE: none).
    void SetBitmaps(const wxImage& in, COLORREF transparentIn, const wxImage& out = wxImage(),
                    COLORREF transparentOut = CLR_NONE);
    // Adds offset to each channel of the slot's colour (kept within 0-255).
    // False for an unknown slot.
    bool OffsetColor(int slot, int offset, bool repaint = true);
    bool SetColor(int slot, COLORREF colour, bool repaint = true);
    COLORREF GetColor(int slot) const;
    void SetCheck(bool checked, bool repaint = true);
    bool GetCheck() const { return m_checked; }
    // The parent's background shows around the icon (no face is filled
    // unless hovered or checked).
    void DrawTransparent(bool repaint = true);
    bool IsTransparent() const { return m_transparent; }
    // Text to the right of the icon, left-aligned, instead of centred.
    void SetTextLeftAlign(bool left = true);

    // The picture a paint shows now.
    const wxImage& CurrentIcon() const;

protected:
    void DrawItem(wxDC& dc, const CRect& client, const CButtonDrawState& state) override;

private:
    void InitColours();

    wxImage m_iconIn;
    wxImage m_iconOut;
    COLORREF m_colours[BTNST_MAX_COLORS] = {};
    bool m_checked = false;
    bool m_transparent = false;
    bool m_leftAlign = false;
};
