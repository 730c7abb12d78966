/*
 * Shows a title and a text in a small frame at the bottom right of the first display and hides it
 * after a given time. The frame is built once and refilled by each ShowNotice.
 */
#include "shell/NoticePopup.h"

#include <wx/display.h>
#include <wx/panel.h>
#include <wx/stattext.h>

namespace {
constexpr int kWidth = 240;
constexpr int kHeight = 110;
}  // namespace

CNoticePopup::CNoticePopup(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, L"消息通知", wxDefaultPosition, wxSize(kWidth, kHeight),
              wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_SIMPLE | wxFRAME_TOOL_WINDOW)
{
    auto* panel = new wxPanel(this);
    panel->SetBackgroundColour(wxColour(0xEC, 0xF1, 0xFA));
    m_title = new wxStaticText(panel, wxID_ANY, L"", wxPoint(8, 6), wxSize(kWidth - 16, 20));
    m_title->SetForegroundColour(wxColour(0x00, 0x00, 0xC8));
    m_text = new wxStaticText(panel, wxID_ANY, L"", wxPoint(8, 35), wxSize(kWidth - 16, kHeight - 45));
    m_text->SetForegroundColour(wxColour(0x0A, 0x0A, 0x0A));
    // Hidden, not destroyed, so the next notice can reuse the frame.
    m_hide.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Hide(); });
}

void CNoticePopup::ShowNotice(const std::wstring& title, const std::wstring& text, int showMs)
{
    m_title->SetLabel(title);
    m_text->SetLabel(text);
    // Wraps the label just set, so it must follow SetLabel.
    m_text->Wrap(kWidth - 16);
    const wxRect work = wxDisplay(0u).GetClientArea();
    Move(work.GetRight() - kWidth - 4, work.GetBottom() - kHeight - 4);
    Show();
    // Restarts a timer still running, so a newer notice gets its full time.
    m_hide.StartOnce(showMs);
}

std::wstring CNoticePopup::GetText() const
{
    return m_text->GetLabel().ToStdWstring();
}
