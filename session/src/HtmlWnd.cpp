/*
 * Hosts the browser view in a borderless child window, stretches it over the client area and loads
 * addresses into it. Create builds the view that the other methods work on.
 */
#include "HtmlWnd.h"

#include "OrbHtmlView.h"

bool CHtmlWnd::Create(wxWindow* parent, const CRect& rect, UINT id)
{
    if (!wxWindow::Create(parent, static_cast<int>(id), wxPoint(rect.left, rect.top),
                          wxSize(rect.Width(), rect.Height()), wxBORDER_NONE))
        return false;
    m_view = new COrbHtmlView(this, wxPoint(0, 0), GetClientSize());
    m_created = true;
    Bind(wxEVT_SIZE, &CHtmlWnd::OnSize, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& ev) {
        if (ev.CanVeto())
            ev.Veto();
        Close();
    });
    return true;
}

void CHtmlWnd::Navigate(const std::wstring& address, bool force)
{
    // An unforced call after the first is dropped whole, so m_url keeps the address of the last
    // accepted call.
    if (!force && m_loaded)
        return;
    m_url = address;
    if (m_view)
        m_view->Navigate(address);
    m_loaded = true;
}

void CHtmlWnd::OnSize(wxSizeEvent& ev)
{
    ev.Skip();
    if (m_created && m_view) {
        m_view->SetSize(GetClientSize());
        m_view->Refresh();
    }
}
