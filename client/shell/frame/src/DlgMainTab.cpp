/*
 * Builds the left tab column from TabButtonDefs(), with tips and visibility taken from m_model,
 * and passes clicks on to it. The model decides the selection and asks the host to show something;
 * the buttons' check marks are then set to match. m_buttons and the definitions share one index,
 * so m_buttons[i] belongs to defs[i] and both must keep the same order.
 */
#include "frame/DlgMainTab.h"

#include <wx/dcbuffer.h>

#include "shell/TabButton.h"
#include "ui/Gdi.h"

namespace {

// Widest a tab's tool tip grows before it wraps.
constexpr int kTipWidth = 100;

}  // namespace

CDlgMainTab::CDlgMainTab(IMainTabHost& host, wxWindow* parent, std::wstring appFolder, std::wstring webHost,
                         const std::function<std::wstring(int n)>& tabItem, CSize size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(size.cx, size.cy), wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      m_model(host, std::move(webHost))
{
    // wxAutoBufferedPaintDC in OnPaint needs this style; without it wxWidgets asserts.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(ToWx(kBackColour));
    Bind(wxEVT_PAINT, &CDlgMainTab::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        LayoutButtons();
        ev.Skip();
    });

    // Must come before the loop, which reads each tip and visibility just once.
    m_model.LoadConfig(tabItem);
    const auto& defs = TabButtonDefs();
    for (std::size_t i = 0; i < defs.size(); ++i) {
        auto* b = new CTabButton();
        const CRect rect(CPoint(0, static_cast<int>(i) * kTabButtonHeight), CSize(kTabButtonWidth, kTabButtonHeight));
        b->Create(this, defs[i].id, L"", rect);
        // A missing picture leaves the button without images.
        b->LoadStripFromFile(nullptr, appFolder + defs[i].image, kTabImageFrames, 0, 0, 0, 0, kTabButtonWidth,
                             kTabButtonHeight);
        b->CreateToolTip(m_model.GetTip(defs[i].id), kTipWidth);
        b->Show(m_model.IsVisible(defs[i].id));
        const unsigned id = defs[i].id;
        b->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { OnTabClicked(id); });
        m_buttons[i] = b;
    }
    LayoutButtons();
}

CTabButton* CDlgMainTab::GetButton(unsigned id) const
{
    const auto& defs = TabButtonDefs();
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].id == id)
            return m_buttons[i];
    }
    return nullptr;
}

void CDlgMainTab::LayoutButtons()
{
    // A size event may arrive before the constructor has made the buttons.
    if (!m_buttons[0])
        return;
    // Every button keeps its row, hidden ones too: a hidden slot leaves
    // its place empty.
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        // The row comes from the index alone: the third button (i = 2) sits at y = 2 * 38 = 76.
        m_buttons[i]->SetSize(0, static_cast<int>(i) * kTabButtonHeight, kTabButtonWidth, kTabButtonHeight);
        m_buttons[i]->Refresh();
        m_buttons[i]->Update();
    }
}

void CDlgMainTab::OnTabClicked(unsigned id)
{
    if (!m_model.Click(id))
        return;
    // Every button is set, not just the clicked one, so that the former tab loses its check.
    const auto& defs = TabButtonDefs();
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (m_buttons[i])
            m_buttons[i]->SetChecked(defs[i].id == id);
    }
}

void CDlgMainTab::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(ToWx(kBackColour)));
    dc.Clear();
}
