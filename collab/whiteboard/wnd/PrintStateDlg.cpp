/*
 * Shows the state of a document conversion as a bar and a line of text, both driven through
 * IPrintStateView. The user's ways of closing it just hide it, so one dialog can be shown again
 * and its owner has to destroy it.
 */
#include "PrintStateDlg.h"

#include <wx/gauge.h>

#include <algorithm>
#include <wx/sizer.h>
#include <wx/stattext.h>

CPrintStateDlg::CPrintStateDlg(wxWindow* parent)
    : wxDialog(parent, IDD, L"打印进度对话框", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU)
{
    SetFont(wxFont(wxFontInfo(8).FaceName(L"Tahoma")));
    // Dialog units depend on the font, so SetFont has to come before these conversions.
    const wxSize size = ConvertDialogToPixels(wxSize(304, 60));
    m_progress = new wxGauge(this, IDC_PROGRESS, 100, ConvertDialogToPixels(wxPoint(7, 7)),
                             ConvertDialogToPixels(wxSize(290, 14)), wxGA_HORIZONTAL | wxGA_SMOOTH | wxBORDER_SIMPLE);
    m_message = new wxStaticText(this, IDC_MESSAGE, L"提示消息", ConvertDialogToPixels(wxPoint(7, 26)),
                                 ConvertDialogToPixels(wxSize(290, 28)));
    SetClientSize(size);
    SetTitle(L"文档共享");
    // Without Skip the default close handling does not run, and the dialog stays alive for the
    // next Show.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& ev) {
        if (ev.GetKeyCode() == WXK_ESCAPE || ev.GetKeyCode() == WXK_RETURN || ev.GetKeyCode() == WXK_NUMPAD_ENTER)
            Hide();
        else
            ev.Skip();
    });
}

void CPrintStateDlg::Show()
{
    // The bar goes back to zero, while the range and the message stay as they were until they are
    // set again.
    m_progress->SetValue(0);
    CentreOnParent();
    wxDialog::Show(true);
}

void CPrintStateDlg::SetText(const std::wstring& text)
{
    m_message->SetLabel(text);
}

void CPrintStateDlg::SetProgress(int current, int total)
{
    // Without a usable total the bar keeps its last state.
    if (total <= 0)
        return;
    // The range goes first, so that the new value is measured against the new total; 7 of 5 is
    // shown as 5 of 5.
    m_progress->SetRange(total);
    m_progress->SetValue(std::clamp(current, 0, total));
}

wxString CPrintStateDlg::Text() const
{
    return m_message->GetLabel();
}

int CPrintStateDlg::Position() const
{
    return m_progress->GetValue();
}

int CPrintStateDlg::Range() const
{
    return m_progress->GetRange();
}
