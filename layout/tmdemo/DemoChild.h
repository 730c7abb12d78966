#pragma once
// A coloured placeholder window for the layout demo and the display tests:
// it behaves as the suite's video windows do towards the layout (lays itself
// out in OnResizedWnd, starts a drag on a left press, toggles full template
// on a double click).
#include <string>

#include <wx/dcbuffer.h>
#include <wx/panel.h>

#include "layout/TMWndChild.h"

class CDemoChild : public wxPanel, public CTMWndChild {
public:
    CDemoChild(wxWindow* host, const wxString& label, const wxColour& colour, int kind)
        : wxPanel(host, wxID_ANY, wxDefaultPosition, wxSize(10, 10), wxBORDER_NONE), m_label(label), m_colour(colour),
          m_kind(kind)
    {
        Hide();
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            dc.SetBackground(wxBrush(m_colour));
            dc.Clear();
            dc.SetPen(*wxBLACK_PEN);
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(8, 8, 14, 14);
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { OnUserLButtonDown(); });
        Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { OnSetFullTM(); });
    }
    ~CDemoChild() override
    {
        if (IsFullScrn())
            OnSetFullScrn();
        if (IsFullTM())
            OnSetFullTM();
        ReleaseConnections();
    }

    int GetTMWndType() override { return m_kind; }
    CWnd* GetWnd() override { return this; }
    void OnResizedWnd(int cx, int cy, bool visible) override
    {
        CTMWndChild::OnResizedWnd(cx, cy, visible);
        SetSize(0, 0, cx, cy);
        Show(visible);
        if (visible)
            Refresh();
    }
    const wxString& Label() const { return m_label; }

private:
    wxString m_label;
    wxColour m_colour;
    int m_kind;
};
