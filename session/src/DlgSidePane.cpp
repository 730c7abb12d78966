/*
 * Stacks a skinned title strip of fixed height over an area that paints a picture stretched to its
 * size. The title and picture are kept in members, so they survive a change of skin and each
 * repaint. Size events lead to RecalcLayout, which places both parts.
 */
#include "DlgSidePane.h"

#include <wx/dcbuffer.h>
#include <wx/log.h>

#include "skin/SkinApi.h"
#include "ui/Gdi.h"

CDlgSidePane::CDlgSidePane(wxWindow* parent, wxWindowID id, std::wstring title, const std::wstring& picture,
                           std::wstring fallback)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(10, 10), wxTAB_TRAVERSAL | wxBORDER_NONE),
      m_title(std::move(title)),
      m_fallback(std::move(fallback))
{
    m_titleBar.Create(this, 0, IDC_TITLEBAR);
    m_titleBar.SetOwner(this);
    m_area = new wxPanel(this, wxID_ANY, wxPoint(0, kTitleHeight), wxSize(10, 10), wxBORDER_NONE);
    m_area->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The picture fills the area; a call pane or the receivers, children of
    // the area, cover it.
    m_area->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(m_area);
        const wxSize c = m_area->GetClientSize();
        FillSolidRect(dc, CRect(0, 0, c.x, c.y), 0x00FFFFFF);
        if (m_picture.IsOk() && c.x > 0 && c.y > 0)
            dc.DrawBitmap(wxBitmap(m_picture.Scale(c.x, c.y)), 0, 0);
    });
    m_area->Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        m_area->Refresh(false);
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        RecalcLayout();
    });
    SetPicture(picture);
    RecalcLayout();
}

CDlgSidePane::~CDlgSidePane() = default;

// Clears the strip first in either case, so a repeated call does not add the items twice. The
// title is set again after the build because the new item does not know m_title yet.
void CDlgSidePane::ApplySkin(bool skinned)
{
    m_titleBar.Clear();
    if (!skinned)
        return;
    CreateSkinToolBar(L"IMTitleBar2", &m_titleBar);
    m_titleBar.SetWatermark(GetSkinWatermark(L"CChatToolBar"), false);
    SetTitleText(m_title);
    RecalcLayout();
}

// Without a title item the text is still remembered, and the next ApplySkin(true) puts it on the
// strip.
void CDlgSidePane::SetTitleText(const std::wstring& text)
{
    m_title = text;
    if (CCoolBarItem* item = m_titleBar.GetID(ID_TITLE))
        item->SetText(m_title.c_str());
    if (wxWindow* bar = m_titleBar.GetBarWindow())
        bar->Refresh(true);
}

// Tries the given file, then the fallback; if neither can be read, the picture shown so far stays.
void CDlgSidePane::SetPicture(const std::wstring& path)
{
    wxLogNull quiet;
    wxImage image;
    if ((!path.empty() && image.LoadFile(path)) || image.LoadFile(m_fallback))
        m_picture = image;
    m_area->Refresh(false);
}

void CDlgSidePane::RecalcLayout()
{
    if (!m_area)
        return;
    const wxSize c = GetClientSize();
    if (wxWindow* bar = m_titleBar.GetBarWindow()) {
        bar->SetSize(0, 0, c.x, kTitleHeight);
        bar->Refresh();
    }
    // A pane 20 high would leave -6 under the 26-pixel strip; the clamp makes it 0.
    m_area->SetSize(0, kTitleHeight, c.x, std::max(0, c.y - kTitleHeight));
}
